// The `--events` lines.
#include "host/desktop/events.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>
#include <cmath>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "host/desktop/event_buffer.hpp"

#include "platform/foundation/date.hpp"
#include "platform/foundation/json_text.hpp"

namespace host::desktop {

using platform::foundation::jsonString;

namespace {

std::string number(double value) {
  // JSON has no NaN or infinity; a frame never holds one, and a line stays JSON regardless.
  if (!std::isfinite(value)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string widgetFields(std::string_view kind, platform::widgetkit::WidgetFamily family) {
  return ",\"kind\":" + jsonString(kind) +
         ",\"family\":" + jsonString(platform::widgetkit::familyName(family));
}

}  // namespace

// Standard output, written to from the main loop: what the reader does not take at once waits
// in the buffer, and a watch for the pipe's room writes it when it has some.
struct EventLog::Output {
  explicit Output(std::size_t capacity) : buffer(capacity) {
    flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  ~Output() {
    // One last try, never waiting: a reader that keeps up gets every line.
    if (!gone) buffer.drain(writeSome);
    if (source != 0) g_source_remove(source);
    // The descriptor is shared with whoever started the host (a shell, say).
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags);
  }

  static std::optional<std::size_t> writeSome(std::string_view bytes) {
    for (;;) {
      const auto count = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      return std::nullopt;  // EPIPE: the reader has gone; any other error ends the stream too
    }
  }

  void flush() {
    const auto drained = buffer.drain(writeSome);
    if (drained == EventBuffer::Drained::gone) {
      gone = true;
      buffer = EventBuffer(0);
    }
    const bool waiting = drained == EventBuffer::Drained::blocked;
    if (waiting && source == 0) {
      source = g_unix_fd_add(
          fd, static_cast<GIOCondition>(G_IO_OUT | G_IO_ERR | G_IO_HUP),
          [](int, GIOCondition, gpointer self) -> gboolean {
            auto* output = static_cast<Output*>(self);
            output->source = 0;
            output->flush();
            // flush() set up a new watch if it is still waiting.
            return G_SOURCE_REMOVE;
          },
          this);
    } else if (!waiting && source != 0) {
      g_source_remove(source);
      source = 0;
    }
  }

  const int fd = STDOUT_FILENO;
  int flags = -1;
  EventBuffer buffer;
  unsigned source = 0;
  bool gone = false;
};

EventLog::EventLog(bool enabled, std::size_t capacity) {
  if (!enabled) return;
  // A reader that goes away must end the stream, not the host.
  std::signal(SIGPIPE, SIG_IGN);
  output_ = std::make_unique<Output>(capacity);
}

EventLog::~EventLog() = default;

std::string_view reasonName(DrawReason reason) {
  switch (reason) {
    case DrawReason::start:
      return "start";
    case DrawReason::reload:
      return "reload";
    case DrawReason::document:
      return "document";
    case DrawReason::scale:
      return "scale";
    case DrawReason::size:
      return "size";
  }
  return "start";
}

void EventLog::placed(std::string_view kind, platform::widgetkit::WidgetFamily family,
                      platform::ui::Rect frame) const {
  write("{\"event\":\"placed\"" + widgetFields(kind, family) + ",\"frame\":[" + number(frame.x) +
        "," + number(frame.y) + "," + number(frame.width) + "," + number(frame.height) + "]}");
}

void EventLog::ready() const {
  write("{\"event\":\"ready\"}");
}

void EventLog::drawn(std::string_view kind, platform::widgetkit::WidgetFamily family,
                     DrawReason reason, platform::foundation::Date at) const {
  if (!output_ || output_->gone) return;
  write("{\"event\":\"drawn\"" + widgetFields(kind, family) +
        ",\"reason\":" + jsonString(reasonName(reason)) +
        ",\"at\":" + jsonString(platform::foundation::formatRFC3339(at, 3)) + "}");
}

void EventLog::opened(std::string_view url, OpenedVia via) const {
  write("{\"event\":\"opened\",\"url\":" + jsonString(url) + ",\"via\":" +
        jsonString(via == OpenedVia::application ? "application" : "scheme-handler") + "}");
}

void EventLog::refused(std::string_view url, std::string_view reason) const {
  write("{\"event\":\"refused\",\"url\":" + jsonString(url) + ",\"reason\":" + jsonString(reason) +
        "}");
}

void EventLog::write(std::string line) const {
  if (!output_ || output_->gone) return;
  output_->buffer.push(std::move(line));
  // While a watch waits for room, the line waits its turn behind the others.
  if (output_->source == 0) output_->flush();
}

}  // namespace host::desktop
