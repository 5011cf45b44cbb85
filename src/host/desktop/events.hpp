// The host's `--events` stream: one JSON object a line on standard output, so that tests and
// scripts can follow what the host does. Written without ever blocking the host: a reader that
// falls behind loses the oldest lines (and is told how many), one that goes away ends the stream.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/date.hpp"
#include "platform/ui/widget_layout.hpp"
#include "platform/widgetkit/widget_family.hpp"

namespace host::desktop {

/// Why a widget was drawn.
enum class DrawReason { start, reload, document, scale, size };
std::string_view reasonName(DrawReason reason);

/// How an opened URL reached the application.
enum class OpenedVia { application, schemeHandler };

class EventLog {
 public:
  /// What the host keeps of lines its reader has not taken yet, beyond what the pipe holds.
  static constexpr std::size_t defaultCapacity = 256 * 1024;

  /// Enabled, standard output is made non-blocking (as it was once the log ends) and lines
  /// are written from the main loop as the reader takes them.
  explicit EventLog(bool enabled, std::size_t capacity = defaultCapacity);
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  void placed(std::string_view kind, platform::widgetkit::WidgetFamily family,
              platform::ui::Rect frame) const;
  void ready() const;
  /// A repaint that reached the screen at `at`: the windows of one change share that date.
  void drawn(std::string_view kind, platform::widgetkit::WidgetFamily family, DrawReason reason,
             platform::foundation::Date at) const;
  void opened(std::string_view url, OpenedVia via) const;
  void refused(std::string_view url, std::string_view reason) const;

 private:
  void write(std::string line) const;
  struct Output;
  std::unique_ptr<Output> output_;  ///< none when disabled, or once the reader has gone
};

}  // namespace host::desktop
