// The bounded queue of `--events` lines.
#include "host/desktop/event_buffer.hpp"

namespace host::desktop {

void EventBuffer::push(std::string line) {
  line += '\n';
  bytes_ += line.size();
  lines_.push_back({std::move(line), 0});
  makeRoom();
}

// The oldest lines go first; a line partly written stays, or the reader would get half of it,
// and so does a notice not yet written, which takes the count of the lines dropped after it.
void EventBuffer::makeRoom() {
  const bool keepFirst = !lines_.empty() && (written_ > 0 || lines_.front().notice > 0);
  const std::size_t kept = keepFirst ? 1 : 0;
  while (bytes_ > capacity_ && lines_.size() > kept) {
    const auto at = lines_.begin() + static_cast<std::ptrdiff_t>(kept);
    ++dropped_;
    bytes_ -= at->text.size();
    lines_.erase(at);
  }
}

namespace {

std::string noticeText(std::uint64_t count) {
  return "{\"event\":\"dropped\",\"count\":" + std::to_string(count) + "}\n";
}

}  // namespace

EventBuffer::Drained EventBuffer::drain(const Write& write) {
  for (;;) {
    if (written_ == 0 && dropped_ > 0) {
      // The lines dropped came right after the last one written: the notice goes there.
      if (lines_.empty() || lines_.front().notice == 0) lines_.push_front({{}, 0});
      auto& notice = lines_.front();
      notice.notice += dropped_;
      notice.text = noticeText(notice.notice);
      dropped_ = 0;
    }
    if (lines_.empty()) return Drained::all;
    const auto& line = lines_.front();
    const auto taken = write(std::string_view(line.text).substr(written_));
    if (!taken) return Drained::gone;
    if (*taken == 0) return Drained::blocked;
    written_ += *taken;
    if (written_ >= line.text.size()) {
      if (line.notice == 0) bytes_ -= line.text.size();
      lines_.pop_front();
      written_ = 0;
    }
  }
}

}  // namespace host::desktop
