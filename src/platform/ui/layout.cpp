// Layout of the primitives: texts, shapes, padding and frames, and the widget as a whole. Stacks
// and grids are in layout_stacks.cpp.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <functional>

#include "platform/ui/layout_engine.hpp"

namespace platform::ui {

namespace detail {

// Along is the stack's main axis: height for a vertical one, width for a horizontal one; across is
// the other.
double along(Axis axis, Size size) {
  return axis == Axis::vertical ? size.height : size.width;
}
double across(Axis axis, Size size) {
  return axis == Axis::vertical ? size.width : size.height;
}
std::optional<double> along(Axis axis, Proposal proposal) {
  return axis == Axis::vertical ? proposal.height : proposal.width;
}
std::optional<double> across(Axis axis, Proposal proposal) {
  return axis == Axis::vertical ? proposal.width : proposal.height;
}
// The inverse of along/across: builds a width-and-height proposal from lengths on the two axes.
Proposal proposalOf(Axis axis, std::optional<double> alongLength,
                    std::optional<double> acrossLength) {
  return axis == Axis::vertical ? Proposal{acrossLength, alongLength}
                                : Proposal{alongLength, acrossLength};
}

// The fraction of the free space put before the child. The last return covers a value outside the
// enumeration.
double factor(HorizontalAlignment alignment) {
  switch (alignment) {
    case HorizontalAlignment::leading:
      return 0;
    case HorizontalAlignment::center:
      return 0.5;
    case HorizontalAlignment::trailing:
      return 1;
  }
  return 0.5;
}
double factor(VerticalAlignment alignment) {
  switch (alignment) {
    case VerticalAlignment::top:
      return 0;
    case VerticalAlignment::center:
      return 0.5;
    case VerticalAlignment::bottom:
      return 1;
  }
  return 0.5;
}

/// Where a child of `child` size sits inside `container` at `alignment`.
Point aligned(Point origin, Size container, Size child, Alignment alignment) {
  // Example: container 100 wide, child 40, trailing gives x + 60, centre x + 30. A child larger
  // than its container gets a negative offset and overhangs both sides evenly when centred.
  return {origin.x + (container.width - child.width) * factor(alignment.horizontal),
          origin.y + (container.height - child.height) * factor(alignment.vertical)};
}

using Kind = Resolved::Kind;

namespace {

/// A shape without a proposal takes this size, as the platform's toolkit does.
constexpr double defaultShapeLength = 10;
/// A text that shrinks to fit is measured at sizes a quarter point apart.
constexpr double shrinkStep = 0.25;

// Lets an optional length serve as a cache-key field, with -1 marking an unspecified one as the
// key comment says.
double keyed(std::optional<double> length) {
  return length ? *length : -1;
}

// Removes the padding from both sides: width 100 with padding 8 offers 84, width 10 offers 0.
// Unspecified stays unspecified; infinite stays infinite.
Proposal inset(Proposal proposal, double length) {
  auto shrink = [&](std::optional<double> value) -> std::optional<double> {
    if (!value) return std::nullopt;
    return std::max(0.0, *value - 2 * length);
  };
  return {shrink(proposal.width), shrink(proposal.height)};
}

std::optional<double> flexibleChildLength(std::optional<double> offered,
                                          std::optional<double> minimum,
                                          std::optional<double> ideal,
                                          std::optional<double> maximum) {
  // Unoffered, the child gets the ideal, and an unset ideal leaves it unspecified. Offered, the
  // offer is clamped, minimum first and maximum last, so the maximum wins when the two cross: min
  // 50, max 80, offered 100 gives 80.
  if (!offered) return ideal;
  double length = *offered;
  if (minimum) length = std::max(length, *minimum);
  if (maximum) length = std::min(length, *maximum);
  return length;
}

Proposal flexibleProposal(const FlexibleFrame& b, Proposal proposal) {
  return {flexibleChildLength(proposal.width, b.minWidth, b.idealWidth, b.maxWidth),
          flexibleChildLength(proposal.height, b.minHeight, b.idealHeight, b.maxHeight)};
}

// An unset bound is the child's own length: a frame with only a maximum width takes the
// offered width, but never less than its child.
double flexibleLength(std::optional<double> offered, std::optional<double> minimum,
                      std::optional<double> ideal, std::optional<double> maximum, double child) {
  // Example with only minWidth 100, child 40 and offer 60: low 100, high max(100, 40) = 100, so
  // 100. Raising `high` to `low` keeps `std::clamp`'s precondition.
  if (!minimum && !maximum) return child;
  const double low = minimum.value_or(child);
  const double high = std::max(low, maximum.value_or(child));
  const double wanted = offered ? *offered : ideal.value_or(child);
  return std::clamp(wanted, low, high);
}

}  // namespace

std::size_t Engine::KeyHash::operator()(const Key& key) const noexcept {
  // Mixes each of the three key values into the node pointer's hash, hash_combine style, so the
  // same node at different proposals lands in different buckets.
  std::size_t hash = std::hash<const void*>()(key.node);
  for (const double value : {key.a, key.b, key.c}) {
    hash ^= std::hash<double>()(value) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  }
  return hash;
}

Size Engine::size(const Resolved& node, Proposal proposal) {
  // Memoised by node address and proposal. Each `Resolved` must stay at one address and unchanged
  // for the engine's life; `place` relies on this to re-ask sizes cheaply and get the same answers
  // as the earlier sizing pass.
  const Key key{&node, keyed(proposal.width), keyed(proposal.height), 0};
  if (auto found = sizes_.find(key); found != sizes_.end()) return found->second;
  const Size chosen = choose(node, proposal);
  sizes_.emplace(key, chosen);
  return chosen;
}

void Engine::place(const Resolved& node, Point origin, Proposal proposal,
                   std::vector<DrawnNode>& out) {
  // Emits drawn nodes depth-first in paint order; empty nodes and spacers take up room but draw
  // nothing.
  const Size chosen = size(node, proposal);
  switch (node.kind) {
    case Kind::empty:
    case Kind::spacer:
      return;
    case Kind::text: {
      // The same proposal as in `choose` hits the text cache, so the lines drawn are those the
      // size was chosen from.
      const auto [measured, font] = text(node, proposal);
      DrawnNode drawn;
      drawn.type = DrawnNode::Type::text;
      drawn.frame = {origin.x, origin.y, chosen.width, chosen.height};
      drawn.text = node.text;
      drawn.font = font;
      drawn.style = node.style;
      drawn.lines = measured->lines;
      drawn.directions = measured->directions;
      drawn.truncated = measured->truncated;
      drawn.lineHeight = measured->lineHeight;
      drawn.colorScheme = node.colorScheme;
      out.push_back(std::move(drawn));
      return;
    }
    case Kind::circle: {
      DrawnNode drawn;
      drawn.type = DrawnNode::Type::circle;
      drawn.frame = {origin.x, origin.y, chosen.width, chosen.height};
      drawn.color = node.color;
      drawn.colorScheme = node.colorScheme;
      out.push_back(std::move(drawn));
      return;
    }
    case Kind::gradient: {
      DrawnNode drawn;
      drawn.type = DrawnNode::Type::background;
      drawn.frame = {origin.x, origin.y, chosen.width, chosen.height};
      drawn.gradientColors = node.gradient.colors;
      drawn.startPoint = node.startPoint;
      drawn.endPoint = node.endPoint;
      drawn.colorScheme = node.colorScheme;
      out.push_back(std::move(drawn));
      return;
    }
    case Kind::stack:
      // The stack gets its chosen size to align children across its axis.
      placeStack(node, origin, proposal, chosen, out);
      return;
    case Kind::grid:
      placeGrid(node, origin, proposal, out);
      return;
    case Kind::padding: {
      // Padding moves the child in by its length on both axes and offers it the same inset
      // proposal used for sizing.
      const Proposal inner = inset(proposal, node.length);
      place(node.children.front(), {origin.x + node.length, origin.y + node.length}, inner, out);
      return;
    }
    case Kind::fixedFrame: {
      // A fixed frame offers its child exactly its own size, whatever it was offered; a larger
      // child overhangs according to the alignment.
      const Proposal inner{node.width, node.height};
      const Size child = size(node.children.front(), inner);
      place(node.children.front(), aligned(origin, chosen, child, node.alignment), inner, out);
      return;
    }
    case Kind::flexibleFrame: {
      const Proposal inner = flexibleProposal(node.bounds, proposal);
      const Size child = size(node.children.front(), inner);
      place(node.children.front(), aligned(origin, chosen, child, node.alignment), inner, out);
      return;
    }
    case Kind::link: {
      // The link comes before its label in paint order; its frame is the label's.
      DrawnNode drawn;
      drawn.type = DrawnNode::Type::link;
      drawn.frame = {origin.x, origin.y, chosen.width, chosen.height};
      drawn.url = node.url;
      out.push_back(std::move(drawn));
      // The label is placed at the link's origin with the link's own proposal, so both frames
      // agree.
      place(node.children.front(), origin, proposal, out);
      return;
    }
  }
}

// Uncached; it is reached only through `size`, which stores the result.
Size Engine::choose(const Resolved& node, Proposal proposal) {
  switch (node.kind) {
    case Kind::empty:
      return {};
    case Kind::text: {
      // The height is line count times line height, at least one line, so empty text still stands
      // one line tall.
      const MeasuredText& measured = *text(node, proposal).measured;
      return {measured.width, measured.lineHeight * static_cast<double>(std::max<std::size_t>(
                                                        1, measured.lines.size()))};
    }
    case Kind::circle:
    case Kind::gradient:
      // Shapes take what they are offered.
      return {proposal.width.value_or(defaultShapeLength),
              proposal.height.value_or(defaultShapeLength)};
    case Kind::spacer: {
      // The spacer takes what it is offered along its axis, never less than its minimum, and
      // nothing across: minimum 8 gives 30 when offered 30, 8 when unspecified, and an infinite
      // length when offered infinity.
      const auto offered = along(node.axis, proposal);
      const double length = offered ? std::max(node.length, *offered) : node.length;
      return node.axis == Axis::vertical ? Size{0, length} : Size{length, 0};
    }
    case Kind::stack:
      return stackPlan(node, proposal).size;
    case Kind::grid:
      return gridPlan(node, proposal).size;
    case Kind::padding: {
      const Size child = size(node.children.front(), inset(proposal, node.length));
      return {child.width + 2 * node.length, child.height + 2 * node.length};
    }
    case Kind::fixedFrame:
      return {node.width, node.height};
    case Kind::flexibleFrame: {
      const Size child = size(node.children.front(), flexibleProposal(node.bounds, proposal));
      const auto& b = node.bounds;
      return {
          flexibleLength(proposal.width, b.minWidth, b.idealWidth, b.maxWidth, child.width),
          flexibleLength(proposal.height, b.minHeight, b.idealHeight, b.maxHeight, child.height)};
    }
    case Kind::link:
      return size(node.children.front(), proposal);
  }
  return {};
}

// --- text

const MeasuredText& Engine::measure(const Resolved& node, const Font& font,
                                    std::optional<double> width, int maxLines) {
  // The font size is keyed because `fitted` measures one node at several sizes. An infinite width
  // is keyed as itself but measured as no width. Elements of an `unordered_map` keep their address
  // across rehashing, so the returned reference stays valid.
  const Key key{&node, keyed(width), double(maxLines), font.size};
  if (auto found = texts_.find(key); found != texts_.end()) return found->second;
  std::optional<double> finiteWidth = width;
  if (finiteWidth && !std::isfinite(*finiteWidth)) finiteWidth.reset();
  return texts_.emplace(key, measurer_.measure(*node.text, font, finiteWidth, maxLines))
      .first->second;
}

// Lines below the widget's bottom edge are never seen, so none are measured past it: one more
// than fit says that the text goes on.
int Engine::visibleLines(const Font& font) {
  const double lineHeight = measurer_.measure({}, font, std::nullopt, std::nullopt).lineHeight;
  if (lineHeight <= 0) return INT_MAX;
  return static_cast<int>(std::min(1e6, std::ceil(widget_.height / lineHeight))) + 1;
}

Engine::FittedText Engine::fitted(const Resolved& node, std::optional<double> width, int maxLines) {
  const Font font = node.font;
  const MeasuredText& full = measure(node, font, width, maxLines);
  // Only a cut text that may shrink, at a finite width, is searched; every other case keeps the
  // node's font.
  if (!full.truncated || node.minimumScaleFactor >= 1 || !width || !std::isfinite(*width)) {
    return {&full, font};
  }
  // The largest size a quarter point apart, down to the smallest allowed, at which nothing is
  // cut; smaller sizes are never wider, so a binary search finds it.
  auto at = [&](long steps) {
    Font smaller = font;
    smaller.size = static_cast<double>(steps) * shrinkStep;
    // Each size probed also gets its own visible-line limit, since smaller lines fit more of them
    // into the widget.
    return FittedText{&measure(node, smaller, width, std::min(maxLines, visibleLines(smaller))),
                      smaller};
  };
  // Sizes are counted in quarter-point steps. Size 17 with factor 0.5 searches steps 34 to 67 (8.5
  // to 16.75 points). The -1e-9 stops rounding error, such as 34.0000001, from pushing `ceil` one
  // step up.
  const long smallest = std::max(
      1L, static_cast<long>(std::ceil(font.size * node.minimumScaleFactor / shrinkStep - 1e-9)));
  long low = smallest;
  long high = static_cast<long>(std::ceil(font.size / shrinkStep - 1e-9)) - 1;
  // No smaller step is allowed, for instance when the font is already a quarter point or the
  // factor rounds up to the full size.
  if (high < low) return {&full, font};
  // If even the smallest size is cut, that smallest size is used.
  if (at(low).measured->truncated) return at(low);
  while (low < high) {
    // Rounding the middle up keeps `low = middle` moving, so the loop ends on the largest uncut
    // step.
    const long middle = (low + high + 1) / 2;
    if (at(middle).measured->truncated) {
      high = middle - 1;
    } else {
      low = middle;
    }
  }
  return at(low);
}

// Offered less height than its lines need, a text shows the lines that fit (at least one),
// the last cut with an ellipsis.
Engine::FittedText Engine::text(const Resolved& node, Proposal proposal) {
  // A line limit below 1 counts as 1; the widget's visible lines cap it too.
  const int limit =
      std::min(node.lineLimit ? std::max(1, *node.lineLimit) : INT_MAX, visibleLines(node.font));
  const FittedText full = fitted(node, proposal.width, limit);
  const auto lines = full.measured->lines.size();
  const double lineHeight = full.measured->lineHeight;
  if (!proposal.height || lines <= 1 ||
      static_cast<double>(lines) * lineHeight <= *proposal.height + layoutEpsilon) {
    return full;
  }
  const int fitting =
      std::max(1, static_cast<int>(std::floor((*proposal.height + layoutEpsilon) / lineHeight)));
  return {&measure(node, full.font, proposal.width, std::min(fitting, static_cast<int>(lines))),
          full.font};
}

}  // namespace detail

namespace {

// Lengths that came out infinite, such as a spacer's under an infinite offer, are replaced by the
// widget's, so that alignment arithmetic works with finite numbers.
Size finite(Size size, Size bound) {
  return {std::isfinite(size.width) ? size.width : bound.width,
          std::isfinite(size.height) ? size.height : bound.height};
}

// Centred where it fits; where it does not, the widget's content starts at its top-leading
// corner, so that the header keeps its place and only what comes last is cut.
Point placed(Size widget, Size chosen) {
  // Example: widget 100 tall, content 120, so y is 0 rather than the centred -10.
  const auto centred = detail::aligned({0, 0}, widget, chosen, Alignment::center);
  return {chosen.width > widget.width ? 0 : centred.x,
          chosen.height > widget.height ? 0 : centred.y};
}

}  // namespace

WidgetLayout layoutWidget(const AnyView& view, Size size, const EnvironmentValues& environment,
                          const TextMeasurer& measurer) {
  // The view is resolved against the environment once; the engine addresses its nodes for the
  // whole pass.
  const auto widget = detail::resolve(view, environment);
  WidgetLayout layout;
  layout.size = size;
  layout.widgetURL = widget.widgetURL;
  layout.colorScheme = environment.colorScheme();

  // One engine serves the backgrounds and the root, sharing its caches. `widget` outlives it, so
  // the node addresses in its keys stay valid.
  detail::Engine engine(measurer, size);
  const detail::Proposal whole{size.width, size.height};
  // The container background lies under everything and covers the widget.
  for (const auto& background : widget.backgrounds) {
    // Backgrounds are emitted first, so they paint under the root, each aligned in the whole
    // widget.
    const Size chosen = finite(engine.size(background.content, whole), size);
    engine.place(background.content, detail::aligned({0, 0}, size, chosen, background.alignment),
                 whole, layout.nodes);
  }
  const Size chosen = finite(engine.size(widget.root, whole), size);
  engine.place(widget.root, placed(size, chosen), whole, layout.nodes);
  return layout;
}

WidgetLayout layoutWidget(const AnyView& view, Size size, const EnvironmentValues& environment) {
  // Lays out with the system's text measurer.
  const SystemTextMeasurer measurer;
  return layoutWidget(view, size, environment, measurer);
}

}  // namespace platform::ui
