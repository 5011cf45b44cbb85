// `render`, `layout` and `tap`: draw widgets to files, show how one is laid out, and say what
// a tap on it opens.
#include <charconv>
#include <cmath>
#include <ostream>

#include "host/commands.hpp"
#include "platform/foundation/json_text.hpp"
#include "platform/ui/render.hpp"

namespace host {

using platform::widgetkit::WidgetFamily;

namespace {

// With no format given, std::to_chars writes the shortest text that reads back as the same double
// (155.0 becomes "155", 0.5 stays "0.5"), and 32 characters hold that text for any double.
std::string number(double value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  return std::string(buffer, end);
}

// `text` must be the whole coordinate: an empty part, a leftover such as "10px", or a non-finite
// value all throw, and `whole` is used only to quote the full --at argument back in the message.
double parseCoordinate(std::string_view text, const std::string& whole) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "nan" and "inf" parse as numbers but name no point of the widget.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() ||
      !std::isfinite(value)) {
    throw UsageError{"--at takes X,Y in points, not \"" + whole + "\""};
  }
  return value;
}

}  // namespace

// Draws either the one named kind or every widget in the catalogue, and for each widget either
// every family it offers or only the requested one. Each image is written before the next is laid
// out, its path is printed on its own line, and the first failure throws and ends the run.
int runRender(const Catalogue& catalogue, const RenderOptions& options, std::ostream& out) {
  std::vector<const platform::widgetkit::WidgetConfiguration*> widgets;
  if (options.kind) {
    widgets.push_back(&catalogue.widget(*options.kind));
  } else {
    for (const auto& widget : catalogue.widgets()) widgets.push_back(&widget);
  }
  std::optional<WidgetFamily> onlyFamily;
  if (options.family) onlyFamily = parseFamily(*options.family);
  // Any appearance other than exactly "light" draws dark, and further down, any format other than
  // exactly "svg" draws PNG.
  const auto scheme = options.appearance == "light" ? platform::ui::ColorScheme::light
                                                    : platform::ui::ColorScheme::dark;
  makeDirectories(options.outDirectory);

  // One measurer serves both the layout and the drawing, so text is measured the same way in both
  // steps.
  const platform::ui::SystemTextMeasurer measurer;
  platform::ui::RenderOptions renderOptions;
  renderOptions.scale = options.scale;
  renderOptions.measurer = &measurer;
  for (const auto* widget : widgets) {
    for (const auto family : widget->families()) {
      if (onlyFamily && family != *onlyFamily) continue;
      const auto layout = layOutCurrent(*widget, family, scheme, measurer);
      const auto bytes = options.format == "svg" ? platform::ui::renderSVG(layout, renderOptions)
                                                 : platform::ui::renderPNG(layout, renderOptions);
      // Drawing fails only when the image cannot be had at all (a scale too large for memory).
      if (bytes.empty()) throw UsageError{"cannot draw " + widget->kind() + " at this scale"};
      // The file name comes from the widget, the family and the format, so two runs with the same
      // options write to the same files.
      const auto path = options.outDirectory + "/" + imageFileName(*widget, family, options.format);
      writeFile(path, bytes);
      out << path << "\n";
    }
  }
  return 0;
}

// Prints one line of JSON for the widget's current entry, always in the dark scheme. "widgetURL"
// is null when the layout has no link for the whole widget.
int runLayout(const Catalogue& catalogue, const LayoutOptions& options, std::ostream& out) {
  const auto& widget = catalogue.widget(options.kind);
  const auto family = parseFamily(options.family);
  const auto layout = layOutCurrent(widget, family, platform::ui::ColorScheme::dark);
  std::string json =
      "{\"kind\":" + platform::foundation::jsonString(widget.kind()) +
      ",\"family\":" + platform::foundation::jsonString(platform::widgetkit::familyName(family)) +
      ",\"size\":[" + number(layout.size.width) + "," + number(layout.size.height) +
      "],\"widgetURL\":" +
      (layout.widgetURL ? platform::foundation::jsonString(layout.widgetURL->absoluteString())
                        : std::string("null")) +
      ",\"nodes\":" + platform::ui::layoutNodesJSON(layout) + "}";
  out << json << "\n";
  return 0;
}

int runTap(const Catalogue& catalogue, const TapOptions& options, std::ostream& out) {
  const auto& widget = catalogue.widget(options.kind);
  const auto family = parseFamily(options.family);
  // The split is at the first comma, so "3,4,5" leaves "4,5" as Y, which fails to parse and
  // throws.
  const auto comma = options.at.find(',');
  if (comma == std::string::npos) throw UsageError{"--at takes X,Y in points"};
  const std::string_view at(options.at);
  const platform::ui::Point point{parseCoordinate(at.substr(0, comma), options.at),
                                  parseCoordinate(at.substr(comma + 1), options.at)};
  const auto size = platform::widgetkit::sizeOf(family);
  // The bounds are half-open: a point exactly at the width or the height is outside, so the last
  // point inside is one unit short of each.
  if (point.x < 0 || point.y < 0 || point.x >= size.width || point.y >= size.height) {
    throw UsageError{"--at " + options.at + " lies outside the " +
                     std::string(platform::widgetkit::familyName(family)) + " widget (" +
                     number(size.width) + " x " + number(size.height) + " points)"};
  }
  const auto layout = layOutCurrent(widget, family, platform::ui::ColorScheme::dark);
  const auto url = platform::ui::hitTest(layout, point);
  // An empty line means the tap lands on nothing that opens a link.
  out << (url ? url->absoluteString() : std::string()) << "\n";
  return 0;
}

}  // namespace host
