// A widget laid out at its size: every drawn node with its frame, in paint order. This is what
// the renderer draws, what taps are tested against and what the layout dump shows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/url.hpp"
#include "platform/ui/environment.hpp"
#include "platform/ui/style.hpp"
#include "platform/ui/text_measurer.hpp"
#include "platform/ui/view.hpp"

namespace platform::ui {

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};
struct Point {
  double x = 0;
  double y = 0;
};
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool contains(Point point) const {
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

/// One drawn node, in widget coordinates (points from the top-left corner).
struct DrawnNode {
  enum class Type { background, text, circle, link };
  Type type = Type::text;
  Rect frame;

  // text
  /// The whole text, as resolved (translated, number filled in); shared with the view.
  SharedText text;
  /// The font drawn in: the view's, or smaller where the text may shrink to fit.
  Font font;
  /// The style the text is drawn in: primary, secondary, or a colour (the link colour).
  ShapeStyle style = HierarchicalShapeStyle::primary;
  std::vector<std::string> lines;         ///< the lines drawn, the last with its ellipsis if cut
  std::vector<TextDirection> directions;  ///< each line's reading direction
  bool truncated = false;
  double lineHeight = 0;  ///< line i is drawn at frame.y + i * lineHeight

  // background
  std::vector<Color> gradientColors;  ///< spread evenly from startPoint to endPoint
  UnitPoint startPoint;
  UnitPoint endPoint;

  // circle
  Color color = Color::green;

  // link
  std::optional<foundation::URL> url;

  /// The appearance the node's colours are resolved in, from the environment where it stands.
  ColorScheme colorScheme = ColorScheme::dark;

  /// Draws the same pixels, reads the same and opens the same URL.
  friend bool operator==(const DrawnNode&, const DrawnNode&) = default;
};

struct WidgetLayout {
  Size size;
  std::optional<foundation::URL> widgetURL;
  ColorScheme colorScheme = ColorScheme::dark;  ///< the host's appearance
  std::vector<DrawnNode> nodes;                 ///< paint order

  /// Two layouts that compare equal draw the same widget: a host need not repaint it.
  friend bool operator==(const WidgetLayout&, const WidgetLayout&) = default;
};

/// Resolves the view's bodies in `environment`, lays it out in exactly `size` and lists what is
/// drawn, measuring text with `measurer` (the host's system measurer, or a fixed-advance one in
/// layout tests). Only the lines a widget of `size` can show are measured.
WidgetLayout layoutWidget(const AnyView& view, Size size, const EnvironmentValues& environment,
                          const TextMeasurer& measurer);
/// The same with a system measurer made for this one layout.
WidgetLayout layoutWidget(const AnyView& view, Size size, const EnvironmentValues& environment);

/// The URL a tap at `point` opens: the innermost link whose frame holds it, else the widget URL.
std::optional<foundation::URL> hitTest(const WidgetLayout& layout, Point point);

/// The `nodes` array of the layout dump, as compact JSON.
std::string layoutNodesJSON(const WidgetLayout& layout);

}  // namespace platform::ui
