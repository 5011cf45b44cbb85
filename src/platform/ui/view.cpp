// The view builders and modifiers: each wraps its arguments in one immutable node.
#include "platform/ui/view.hpp"

#include "platform/ui/view_node.hpp"

namespace platform::ui {

namespace {

// Moves the node into one immutable ViewNode behind a shared pointer, so copies of the returned
// view share that node.
template <class Node>
AnyView make(Node node) {
  return AnyView(std::make_shared<const detail::ViewNode>(detail::ViewNode{std::move(node)}));
}

}  // namespace

// The default view holds a default-made ViewNode, which is also what EmptyView returns.
AnyView::AnyView() : AnyView(std::make_shared<const detail::ViewNode>()) {}

// The body is only stored here; it is called later with the environment in effect where the view
// is placed.
AnyView AnyView::composite(std::function<AnyView(const EnvironmentValues&)> body) {
  return make(detail::CompositeNode{std::move(body)});
}

// Every modifier keeps a copy of the receiver as its child, so a chain nests outward:
// Text(...).font(f).padding(4) is a padding node over a font node over the text node.
AnyView AnyView::font(Font font) const {
  return make(detail::FontModifier{font, *this});
}

AnyView AnyView::foregroundStyle(ShapeStyle style) const {
  return make(detail::StyleModifier{style, *this});
}

AnyView AnyView::lineLimit(std::optional<int> limit) const {
  return make(detail::LineLimitModifier{limit, *this});
}

AnyView AnyView::minimumScaleFactor(double factor) const {
  return make(detail::MinimumScaleFactorModifier{factor, *this});
}

AnyView AnyView::layoutPriority(double priority) const {
  return make(detail::LayoutPriorityModifier{priority, *this});
}

AnyView AnyView::padding(double length) const {
  return make(detail::PaddingModifier{length, *this});
}

AnyView AnyView::frame(double width, double height, Alignment alignment) const {
  return make(detail::FixedFrameModifier{width, height, alignment, *this});
}

AnyView AnyView::frame(const FlexibleFrame& bounds) const {
  return make(detail::FlexibleFrameModifier{bounds, *this});
}

// The placement argument is accepted but not stored; only the alignment, the background content
// and the receiver go into the node.
AnyView AnyView::containerBackground(ContainerBackgroundPlacement, Alignment alignment,
                                     AnyView content) const {
  return make(detail::ContainerBackgroundModifier{alignment, std::move(content), *this});
}

AnyView AnyView::widgetURL(std::optional<foundation::URL> url) const {
  return make(detail::WidgetURLModifier{std::move(url), *this});
}

AnyView AnyView::transformEnvironment(
    std::function<EnvironmentValues(const EnvironmentValues&)> transform) const {
  return make(detail::EnvironmentModifier{std::move(transform), *this});
}

// The plain string is wrapped in a SharedText, so both verbatim overloads build the same kind of
// text node.
AnyView Text(VerbatimTag, std::string text) {
  return make(detail::TextNode{SharedText(std::move(text))});
}

AnyView Text(VerbatimTag, SharedText text) {
  return make(detail::TextNode{std::move(text)});
}

AnyView Text(LocalizedStringKey key) {
  return make(detail::TextNode{std::move(key)});
}

AnyView EmptyView() {
  return AnyView();
}

AnyView VStack(HorizontalAlignment alignment, std::optional<double> spacing,
               std::vector<AnyView> content) {
  // A vertical stack has no use for a vertical alignment, so center fills that slot; HStack below
  // does the same with the horizontal one.
  return make(detail::StackNode{detail::Axis::vertical, alignment, VerticalAlignment::center,
                                spacing, std::move(content)});
}

AnyView HStack(VerticalAlignment alignment, std::optional<double> spacing,
               std::vector<AnyView> content) {
  return make(detail::StackNode{detail::Axis::horizontal, HorizontalAlignment::center, alignment,
                                spacing, std::move(content)});
}

AnyView Spacer(std::optional<double> minLength) {
  return make(detail::SpacerNode{minLength});
}

// The pinned-views argument is accepted but not stored in the grid node.
AnyView LazyVGrid(std::vector<GridItem> columns, HorizontalAlignment alignment,
                  std::optional<double> spacing, PinnedScrollableViews,
                  std::vector<AnyView> content) {
  return make(detail::GridNode{std::move(columns), alignment, spacing, std::move(content)});
}

AnyView Group(std::vector<AnyView> children, std::vector<std::string> ids) {
  return make(detail::GroupNode{std::move(children), std::move(ids)});
}

AnyView Circle::fill(Color color) const {
  return make(detail::CircleNode{color});
}

// Converting an unfilled circle stores no color, unlike `fill`, which stores the one given.
Circle::operator AnyView() const {
  return make(detail::CircleNode{std::nullopt});
}

AnyView LinearGradient(Gradient gradient, UnitPoint startPoint, UnitPoint endPoint) {
  return make(detail::GradientNode{std::move(gradient), startPoint, endPoint});
}

AnyView Link(foundation::URL destination, AnyView label) {
  return make(detail::LinkNode{std::move(destination), std::move(label)});
}

}  // namespace platform::ui
