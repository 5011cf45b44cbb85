// What a view value holds: one node per primitive or modifier. Internal to the toolkit; the
// resolver walks these with the environment to build the tree that is laid out.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/url.hpp"
#include "platform/ui/environment.hpp"
#include "platform/ui/style.hpp"
#include "platform/ui/view.hpp"

namespace platform::ui::detail {

// Each view primitive and each modifier is one plain struct here, and ViewNode holds exactly one
// of them in its variant. A modifier struct keeps the value it applies beside the AnyView child it
// applies to. Children are AnyView values that share their immutable nodes, so a subtree that
// appears in several places is shared rather than copied. CompositeNode and EnvironmentModifier
// hold functions that take an environment and return a view or an environment, so what they yield
// depends on the environment they are called with.
enum class Axis { horizontal, vertical };

struct EmptyNode {};
struct TextNode {
  /// A verbatim text is shared, never copied, on its way to the drawn node.
  std::variant<SharedText, LocalizedStringKey> content;
};
struct StackNode {
  Axis axis = Axis::vertical;
  HorizontalAlignment horizontal = HorizontalAlignment::center;  // a vertical stack's
  VerticalAlignment vertical = VerticalAlignment::center;        // a horizontal stack's
  std::optional<double> spacing;
  std::vector<AnyView> children;
};
struct SpacerNode {
  std::optional<double> minLength;
};
struct GridNode {
  std::vector<GridItem> columns;
  HorizontalAlignment alignment = HorizontalAlignment::center;
  std::optional<double> spacing;
  std::vector<AnyView> children;
};
// ids[i] belongs to children[i]: ForEach pushes one of each per element, so both vectors always
// have the same length.
struct GroupNode {
  std::vector<AnyView> children;
  std::vector<std::string> ids;
};
// Unset when the circle is used as a plain view, which draws it in the foreground style rather
// than a colour.
struct CircleNode {
  std::optional<Color> fill;
};
struct GradientNode {
  Gradient gradient;
  UnitPoint startPoint;
  UnitPoint endPoint;
};
struct LinkNode {
  foundation::URL destination;
  AnyView label;
};
struct CompositeNode {
  std::function<AnyView(const EnvironmentValues&)> body;
};

struct FontModifier {
  Font font;
  AnyView child;
};
struct StyleModifier {
  ShapeStyle style;
  AnyView child;
};
struct LineLimitModifier {
  std::optional<int> limit;
  AnyView child;
};
// At the default of 1 the text never shrinks below its font's size; it is cut as usual instead.
struct MinimumScaleFactorModifier {
  double factor = 1;
  AnyView child;
};
struct LayoutPriorityModifier {
  double priority = 0;
  AnyView child;
};
struct PaddingModifier {
  double length = 0;
  AnyView child;
};
struct FixedFrameModifier {
  double width = 0;
  double height = 0;
  Alignment alignment;
  AnyView child;
};
struct FlexibleFrameModifier {
  FlexibleFrame bounds;
  AnyView child;
};
struct ContainerBackgroundModifier {
  Alignment alignment;
  AnyView background;
  AnyView child;
};
struct WidgetURLModifier {
  std::optional<foundation::URL> url;
  AnyView child;
};
// environment<Key> builds this transform as a function returning a copy of the given environment
// with that key set.
struct EnvironmentModifier {
  std::function<EnvironmentValues(const EnvironmentValues&)> transform;
  AnyView child;
};

struct ViewNode {
  std::variant<EmptyNode, TextNode, StackNode, SpacerNode, GridNode, GroupNode, CircleNode,
               GradientNode, LinkNode, CompositeNode, FontModifier, StyleModifier,
               LineLimitModifier, MinimumScaleFactorModifier, LayoutPriorityModifier,
               PaddingModifier, FixedFrameModifier, FlexibleFrameModifier,
               ContainerBackgroundModifier, WidgetURLModifier, EnvironmentModifier>
      content;
};

}  // namespace platform::ui::detail
