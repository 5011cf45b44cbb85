// The `--events` lines on their way to a reader that may fall behind: a bounded queue that
// drops its oldest lines when full and says how many it dropped, in a line of its own, where
// they would have been.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace host::desktop {

class EventBuffer {
 public:
  /// Holds at most `capacity` bytes of lines not yet written, beside one notice of the lines
  /// it dropped.
  explicit EventBuffer(std::size_t capacity) : capacity_(capacity) {}

  /// Queues one line (without its newline), dropping the oldest unwritten ones to make room.
  void push(std::string line);

  /// Takes what it can of the bytes given; 0 when it would block, none once the reader is gone.
  using Write = std::function<std::optional<std::size_t>(std::string_view bytes)>;
  enum class Drained { all, blocked, gone };
  /// Writes the queued lines, each whole and in order, until they are all written, the reader
  /// would block or it is gone. Dropped lines are told of by `{"event":"dropped","count":N}`.
  Drained drain(const Write& write);

  bool empty() const { return lines_.empty() && dropped_ == 0; }
  std::size_t bytes() const { return bytes_; }

 private:
  struct Line {
    std::string text;          ///< with its newline
    std::uint64_t notice = 0;  ///< a dropped line's: how many lines it tells of
  };
  void makeRoom();

  std::size_t capacity_;
  std::deque<Line> lines_;
  std::size_t bytes_ = 0;      ///< of the lines, not the notices
  std::size_t written_ = 0;    ///< of the first line
  std::uint64_t dropped_ = 0;  ///< dropped since the last notice was queued
};

}  // namespace host::desktop
