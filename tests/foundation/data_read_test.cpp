// Whole-file reads: regular files only, within the size limit, every byte and the padding.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/data.hpp"
#include "platform/foundation/data_read.hpp"
#include "scratch_directory.hpp"

namespace {

using platform::foundation::Data;
using platform::foundation::kMaximumDocumentSize;
using platform::foundation::URL;
using tarnix_test::ScratchDirectory;
using tarnix_test::writeFile;

auto readPath(const std::string& path) {
  return Data::contentsOf(URL::fileURLWithPath(path, /*isDirectory=*/false));
}

void makeSparse(const std::string& path, off_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

TEST(DataRead, ReadsEveryByteAndKeepsThePaddingZero) {
  ScratchDirectory scratch;
  std::string bytes = "{\"a\":1}\n";
  bytes.push_back('\0');  // a NUL inside the file is data like any other byte
  bytes += "tail";
  writeFile(scratch / "doc.json", bytes);

  auto data = readPath(scratch / "doc.json");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->view(), bytes);
  for (std::size_t i = 0; i < Data::kPadding; ++i) {
    ASSERT_EQ(data->bytes()[data->count() + i], 0) << "padding byte " << i;
  }
}

// A document is read whole whatever its size, across the sizes where buffers change hands.
TEST(DataRead, SizesAroundBufferBoundariesAreReadWhole) {
  constexpr std::size_t kBlock = 64 * 1024;
  for (std::size_t size : {std::size_t{1}, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 5}) {
    SCOPED_TRACE(size);
    ScratchDirectory scratch;
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
    writeFile(scratch / "doc.json", bytes);
    auto data = readPath(scratch / "doc.json");
    ASSERT_TRUE(data);
    ASSERT_EQ(data->count(), size);
    EXPECT_TRUE(data->view() == bytes);
    for (std::size_t i = 0; i < Data::kPadding; ++i) {
      ASSERT_EQ(data->bytes()[size + i], 0) << "padding byte " << i;
    }
  }
}

// Only a regular file is read, and that is known before any read: a FIFO whose writer has put a
// whole document in is refused, empty or not, and what it holds stays there for its reader.
TEST(DataRead, FIFOIsRefusedAndNotDrained) {
  ScratchDirectory scratch;
  const std::string path = scratch / "widget-snapshot.json";
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  const int end = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(end, 0);
  for (const char* held : {"", "{\"a\":1}"}) {
    SCOPED_TRACE(held);
    const auto length = static_cast<ssize_t>(std::strlen(held));
    ASSERT_EQ(::write(end, held, static_cast<std::size_t>(length)), length);
    auto data = readPath(path);
    ASSERT_FALSE(data);
    EXPECT_NE(data.error().reason.find("not a regular file"), std::string::npos);
    char back[16] = {};
    EXPECT_EQ(::read(end, back, sizeof back), length > 0 ? length : -1);
    EXPECT_EQ(std::string_view(back, static_cast<std::size_t>(std::max<ssize_t>(length, 0))), held);
  }
  ::close(end);
}

TEST(DataRead, EmptyFileGivesNoBytes) {
  ScratchDirectory scratch;
  writeFile(scratch / "empty", "");
  auto data = readPath(scratch / "empty");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->count(), 0u);
}

TEST(DataRead, FileWhoseSizeSaysNothingIsReadToItsEnd) {
  // The kernel reports these as regular files of size 0 although they have contents; the read
  // must go on past the size it was told.
  auto data = readPath("/proc/self/status");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->view().substr(0, 5), "Name:");
  EXPECT_NE(data->view().find("\nPid:"), std::string_view::npos);
}

TEST(DataRead, SizeLimitIsInclusive) {
  ScratchDirectory scratch;
  makeSparse(scratch / "at-limit", static_cast<off_t>(kMaximumDocumentSize));
  auto atLimit = readPath(scratch / "at-limit");
  ASSERT_TRUE(atLimit);
  EXPECT_EQ(atLimit->count(), kMaximumDocumentSize);

  makeSparse(scratch / "over-limit", static_cast<off_t>(kMaximumDocumentSize) + 1);
  auto overLimit = readPath(scratch / "over-limit");
  ASSERT_FALSE(overLimit);
  EXPECT_NE(overLimit.error().reason.find("larger than"), std::string::npos);
}

// Every case names a path that must give an error saying where, without blocking or reading
// without end.
TEST(DataRead, RefusesWhatIsNotAReadableRegularFile) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;  // part of the expected reason
  };
  const Case cases[] = {
      {"missing", [](const std::string&) {}, "No such file"},
      {"directory", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); },
       "not a regular file"},
      // Without a writer, a blocking open of a FIFO would never return.
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "not a regular file"},
      // A device that never ends would be read until memory runs out.
      {"link to /dev/zero",
       [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
       "not a regular file"},
      {"dangling link",
       [](const std::string& p) { ASSERT_EQ(::symlink((p + ".gone").c_str(), p.c_str()), 0); },
       "No such file"},
      {"sparse 1 GiB", [](const std::string& p) { makeSparse(p, off_t{1} << 30); }, "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    const std::string path = scratch / "widget-snapshot.json";
    c.make(path);
    auto data = readPath(path);
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error().path, path);
    EXPECT_NE(data.error().reason.find(c.reason), std::string::npos) << data.error().reason;
  }
}

TEST(DataRead, RefusesASocket) {
  ScratchDirectory scratch;
  const std::string path = scratch / "widget-snapshot.json";
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  EXPECT_FALSE(readPath(path));
  ::close(fd);
}

TEST(DataRead, RefusesURLsWithoutALocalPath) {
  for (const char* text : {"https://example.com/widget-snapshot.json", "tarnix://agents",
                           "file://elsewhere/tmp/x", "file:///tmp/a%00b"}) {
    SCOPED_TRACE(text);
    auto url = URL::parse(text);
    ASSERT_TRUE(url);
    auto data = Data::contentsOf(*url);
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error().path, text);
  }
}

}  // namespace
