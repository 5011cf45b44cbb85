// The events queue against a reader that takes a few bytes at a time, stalls or goes away.
#include "host/desktop/event_buffer.hpp"

#include <gtest/gtest.h>

namespace {

using host::desktop::EventBuffer;

// A reader that takes at most `room` bytes until it is given more.
struct Reader {
  std::string taken;
  std::size_t room = 0;
  bool gone = false;
  EventBuffer::Write write() {
    return [this](std::string_view bytes) -> std::optional<std::size_t> {
      if (gone) return std::nullopt;
      const auto count = std::min(room, bytes.size());
      taken.append(bytes.substr(0, count));
      room -= count;
      return count;
    };
  }
};

TEST(EventBuffer, AStalledReaderLosesTheOldestLinesAndIsToldHowMany) {
  struct Case {
    const char* name;
    std::size_t firstRoom;  // what the reader takes before it stalls
    std::string expected;   // all it reads once it reads again
  };
  // Lines of 4 bytes with their newline; the buffer holds 8 bytes: two lines.
  const Case cases[] = {
      {"nothing taken: the two newest stay", 0, "{\"event\":\"dropped\",\"count\":3}\nl3\nl4\n"},
      {"a line half taken is finished first, and takes its room", 2,
       "l0\n{\"event\":\"dropped\",\"count\":3}\nl4\n"},
      {"a whole line taken", 3, "l0\n{\"event\":\"dropped\",\"count\":2}\nl3\nl4\n"},
  };
  for (const auto& c : cases) {
    EventBuffer buffer(8);
    Reader reader;
    reader.room = c.firstRoom;
    buffer.push("l0");
    buffer.drain(reader.write());
    for (const char* line : {"l1", "l2", "l3", "l4"}) {
      buffer.push(line);
      EXPECT_EQ(buffer.drain(reader.write()), EventBuffer::Drained::blocked) << c.name;
    }
    EXPECT_LE(buffer.bytes(), 8u) << c.name;
    reader.room = 1000;
    EXPECT_EQ(buffer.drain(reader.write()), EventBuffer::Drained::all) << c.name;
    EXPECT_EQ(reader.taken, c.expected) << c.name;
    EXPECT_TRUE(buffer.empty()) << c.name;
  }
}

TEST(EventBuffer, ANoticeNotYetWrittenTakesTheCountOfLinesDroppedAfterIt) {
  EventBuffer buffer(42);  // six lines of seven bytes
  Reader reader;
  for (int i = 10; i < 30; ++i) buffer.push("line" + std::to_string(i));
  EXPECT_EQ(buffer.drain(reader.write()), EventBuffer::Drained::blocked);  // the notice waits
  for (int i = 30; i < 50; ++i) buffer.push("line" + std::to_string(i));
  reader.room = 1000;
  buffer.drain(reader.write());
  EXPECT_EQ(reader.taken,
            "{\"event\":\"dropped\",\"count\":34}\nline44\nline45\nline46\nline47\n"
            "line48\nline49\n");
}

TEST(EventBuffer, AReaderThatKeepsUpGetsEveryLineAndOneThatGoesIsGone) {
  EventBuffer buffer(8);
  Reader reader;
  reader.room = 1000;
  for (const char* line : {"a", "b", "c", "d", "e", "f"}) {
    buffer.push(line);
    EXPECT_EQ(buffer.drain(reader.write()), EventBuffer::Drained::all);
  }
  EXPECT_EQ(reader.taken, "a\nb\nc\nd\ne\nf\n");
  reader.gone = true;
  buffer.push("g");
  EXPECT_EQ(buffer.drain(reader.write()), EventBuffer::Drained::gone);
}

}  // namespace
