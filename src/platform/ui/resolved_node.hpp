// A view resolved in its environment: composite bodies expanded, groups flattened into their
// stacks, empty views dropped, texts looked up, fonts and styles settled on each text. This is
// what layout sizes and places. Internal to the toolkit.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/url.hpp"
#include "platform/ui/environment.hpp"
#include "platform/ui/style.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/view_node.hpp"

namespace platform::ui::detail {

struct Resolved {
  enum class Kind {
    empty,
    text,
    circle,
    gradient,
    stack,
    spacer,
    grid,
    padding,
    fixedFrame,
    flexibleFrame,
    link
  };
  Kind kind = Kind::empty;

  /// A stack offers its length to children of higher priority first.
  double priority = 0;
  /// Of a text, a circle or a gradient: the appearance its colours are resolved in.
  ColorScheme colorScheme = ColorScheme::dark;

  // text
  SharedText text;
  Font font;
  ShapeStyle style = HierarchicalShapeStyle::primary;
  std::optional<int> lineLimit;
  double minimumScaleFactor = 1;

  // circle
  Color color = Color::green;

  // gradient
  Gradient gradient;
  UnitPoint startPoint;
  UnitPoint endPoint;

  // stack (axis, both alignments, spacing), spacer (axis, length), grid (columns, horizontal,
  // spacing), padding (length)
  Axis axis = Axis::vertical;
  HorizontalAlignment horizontal = HorizontalAlignment::center;
  VerticalAlignment vertical = VerticalAlignment::center;
  double spacing = 0;
  double length = 0;
  std::vector<GridItem> columns;

  // frames
  double width = 0;
  double height = 0;
  Alignment alignment;
  FlexibleFrame bounds;

  // link
  std::optional<foundation::URL> url;

  std::vector<Resolved> children;
};

struct ResolvedBackground {
  Alignment alignment;
  Resolved content;
};

struct ResolvedWidget {
  Resolved root;
  std::vector<ResolvedBackground> backgrounds;  ///< each covers the whole widget
  std::optional<foundation::URL> widgetURL;
};

/// The toolkit's default gap between the children of a stack or the columns of a grid, and the
/// default minimum length of a spacer.
inline constexpr double defaultSpacing = 8;

ResolvedWidget resolve(const AnyView& view, const EnvironmentValues& environment);

}  // namespace platform::ui::detail
