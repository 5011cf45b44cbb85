// The `--events` lines.
#include "host/desktop/events.hpp"

#include <cmath>
#include <cstdio>

#include "platform/foundation/clock.hpp"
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
                     DrawReason reason) const {
  if (!enabled_) return;
  const platform::foundation::Date now = platform::foundation::Clock::system().now();
  write("{\"event\":\"drawn\"" + widgetFields(kind, family) +
        ",\"reason\":" + jsonString(reasonName(reason)) +
        ",\"at\":" + jsonString(platform::foundation::formatRFC3339(now, 3)) + "}");
}

void EventLog::opened(std::string_view url, OpenedVia via) const {
  write("{\"event\":\"opened\",\"url\":" + jsonString(url) + ",\"via\":" +
        jsonString(via == OpenedVia::application ? "application" : "scheme-handler") + "}");
}

void EventLog::refused(std::string_view url, std::string_view reason) const {
  write("{\"event\":\"refused\",\"url\":" + jsonString(url) + ",\"reason\":" + jsonString(reason) +
        "}");
}

void EventLog::write(const std::string& line) const {
  if (!enabled_) return;
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace host::desktop
