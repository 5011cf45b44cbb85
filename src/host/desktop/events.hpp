// The host's `--events` stream: one JSON object a line on standard output, flushed at once, so
// that tests and scripts can follow what the host does.
#pragma once

#include <string>
#include <string_view>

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
  explicit EventLog(bool enabled) : enabled_(enabled) {}

  void placed(std::string_view kind, platform::widgetkit::WidgetFamily family,
              platform::ui::Rect frame) const;
  void ready() const;
  void drawn(std::string_view kind, platform::widgetkit::WidgetFamily family,
             DrawReason reason) const;
  void opened(std::string_view url, OpenedVia via) const;
  void refused(std::string_view url, std::string_view reason) const;

 private:
  void write(const std::string& line) const;
  bool enabled_;
};

}  // namespace host::desktop
