// Layout: the parent proposes a size, the child chooses its own, the parent places it. Sizes are
// in points; a proposal's dimension is a length (possibly infinite) or unspecified, in which case
// the child answers with its ideal size.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "platform/ui/resolved_node.hpp"
#include "platform/ui/shaping_scope.hpp"
#include "platform/ui/widget_layout.hpp"

namespace platform::ui {

namespace {

using detail::Axis;
using detail::Resolved;
using Kind = detail::Resolved::Kind;

/// What a parent offers: each dimension a length, or unspecified (the child's ideal size).
struct Proposal {
  std::optional<double> width;
  std::optional<double> height;
};

/// A shape without a proposal takes this size, as the platform's toolkit does.
constexpr double defaultShapeLength = 10;
constexpr double epsilon = 1e-6;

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
Proposal proposalOf(Axis axis, std::optional<double> alongLength,
                    std::optional<double> acrossLength) {
  return axis == Axis::vertical ? Proposal{acrossLength, alongLength}
                                : Proposal{alongLength, acrossLength};
}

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
  return {origin.x + (container.width - child.width) * factor(alignment.horizontal),
          origin.y + (container.height - child.height) * factor(alignment.vertical)};
}

struct Key {
  const void* node;
  double width;  // -1 when unspecified
  double height;
  friend bool operator==(const Key&, const Key&) = default;
};
struct KeyHash {
  std::size_t operator()(const Key& key) const noexcept {
    std::size_t hash = std::hash<const void*>()(key.node);
    hash ^= std::hash<double>()(key.width) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    hash ^= std::hash<double>()(key.height) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    return hash;
  }
};
double keyed(std::optional<double> length) {
  return length ? *length : -1;
}

class Engine {
 public:
  explicit Engine(const TextMeasurer& measurer) : measurer_(measurer) {}

  Size size(const Resolved& node, Proposal proposal) {
    const Key key{&node, keyed(proposal.width), keyed(proposal.height)};
    if (auto found = sizes_.find(key); found != sizes_.end()) return found->second;
    const Size chosen = choose(node, proposal);
    sizes_.emplace(key, chosen);
    return chosen;
  }

  void place(const Resolved& node, Point origin, Proposal proposal, std::vector<DrawnNode>& out) {
    const Size chosen = size(node, proposal);
    switch (node.kind) {
      case Kind::empty:
      case Kind::spacer:
        return;
      case Kind::text: {
        const auto measured = text(node, proposal);
        DrawnNode drawn;
        drawn.type = DrawnNode::Type::text;
        drawn.frame = {origin.x, origin.y, chosen.width, chosen.height};
        drawn.text = node.text;
        drawn.font = node.font;
        drawn.style = node.style;
        drawn.lines = measured.lines;
        drawn.truncated = measured.truncated;
        drawn.lineHeight = measured.lineHeight;
        drawn.prepared = measured.prepared;
        out.push_back(std::move(drawn));
        return;
      }
      case Kind::circle: {
        DrawnNode drawn;
        drawn.type = DrawnNode::Type::circle;
        drawn.frame = {origin.x, origin.y, chosen.width, chosen.height};
        drawn.color = node.color;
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
        out.push_back(std::move(drawn));
        return;
      }
      case Kind::stack:
        placeStack(node, origin, proposal, chosen, out);
        return;
      case Kind::grid:
        placeGrid(node, origin, proposal, out);
        return;
      case Kind::padding: {
        const Proposal inner = inset(proposal, node.length);
        place(node.children.front(), {origin.x + node.length, origin.y + node.length}, inner, out);
        return;
      }
      case Kind::fixedFrame: {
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
        place(node.children.front(), origin, proposal, out);
        return;
      }
    }
  }

 private:
  Size choose(const Resolved& node, Proposal proposal) {
    switch (node.kind) {
      case Kind::empty:
        return {};
      case Kind::text: {
        const auto measured = text(node, proposal);
        return {measured.width, measured.lineHeight * static_cast<double>(std::max<std::size_t>(
                                                          1, measured.lines.size()))};
      }
      case Kind::circle:
      case Kind::gradient:
        // Shapes take what they are offered.
        return {proposal.width.value_or(defaultShapeLength),
                proposal.height.value_or(defaultShapeLength)};
      case Kind::spacer: {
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

  const MeasuredText& measure(const Resolved& node, std::optional<double> width,
                              std::optional<int> maxLines) {
    const Key key{&node, keyed(width), maxLines ? double(*maxLines) : -1};
    if (auto found = texts_.find(key); found != texts_.end()) return found->second;
    std::optional<double> finiteWidth = width;
    if (finiteWidth && !std::isfinite(*finiteWidth)) finiteWidth.reset();
    return texts_.emplace(key, measurer_.measure(node.text, node.font, finiteWidth, maxLines))
        .first->second;
  }

  // Offered less height than its lines need, a text shows the lines that fit (at least one),
  // the last cut with an ellipsis.
  const MeasuredText& text(const Resolved& node, Proposal proposal) {
    const MeasuredText& full = measure(node, proposal.width, node.lineLimit);
    const auto lines = full.lines.size();
    if (!proposal.height || lines <= 1 ||
        static_cast<double>(lines) * full.lineHeight <= *proposal.height + epsilon) {
      return full;
    }
    const int fitting =
        std::max(1, static_cast<int>(std::floor((*proposal.height + epsilon) / full.lineHeight)));
    return measure(node, proposal.width, std::min(fitting, static_cast<int>(lines)));
  }

  // --- padding and frames

  static Proposal inset(Proposal proposal, double length) {
    auto shrink = [&](std::optional<double> value) -> std::optional<double> {
      if (!value) return std::nullopt;
      return std::max(0.0, *value - 2 * length);
    };
    return {shrink(proposal.width), shrink(proposal.height)};
  }

  static std::optional<double> flexibleChildLength(std::optional<double> offered,
                                                   std::optional<double> minimum,
                                                   std::optional<double> ideal,
                                                   std::optional<double> maximum) {
    if (!offered) return ideal;
    double length = *offered;
    if (minimum) length = std::max(length, *minimum);
    if (maximum) length = std::min(length, *maximum);
    return length;
  }

  static Proposal flexibleProposal(const FlexibleFrame& b, Proposal proposal) {
    return {flexibleChildLength(proposal.width, b.minWidth, b.idealWidth, b.maxWidth),
            flexibleChildLength(proposal.height, b.minHeight, b.idealHeight, b.maxHeight)};
  }

  // An unset bound is the child's own length: a frame with only a maximum width takes the
  // offered width, but never less than its child.
  static double flexibleLength(std::optional<double> offered, std::optional<double> minimum,
                               std::optional<double> ideal, std::optional<double> maximum,
                               double child) {
    if (!minimum && !maximum) return child;
    const double low = minimum.value_or(child);
    const double high = std::max(low, maximum.value_or(child));
    const double wanted = offered ? *offered : ideal.value_or(child);
    return std::clamp(wanted, low, high);
  }

  // --- stacks

  struct StackPlan {
    std::vector<const Resolved*> children;
    std::vector<Proposal> proposals;
    std::vector<Size> sizes;
    Size size;
  };

  // Children are offered an even share of what remains, least flexible first; spacers are
  // offered what is left after all the others, each at least its minimum.
  StackPlan stackPlan(const Resolved& node, Proposal proposal) {
    const Axis axis = node.axis;
    StackPlan plan;
    for (const auto& child : node.children) {
      if (child.kind != Kind::empty) plan.children.push_back(&child);
    }
    const std::size_t count = plan.children.size();
    plan.proposals.resize(count);
    plan.sizes.resize(count);
    if (count == 0) return plan;

    const double spacingTotal = node.spacing * static_cast<double>(count - 1);
    const auto offeredAlong = along(axis, proposal);
    const auto offeredAcross = across(axis, proposal);

    if (!offeredAlong) {
      for (std::size_t i = 0; i < count; ++i) {
        plan.proposals[i] = proposalOf(axis, std::nullopt, offeredAcross);
        plan.sizes[i] = size(*plan.children[i], plan.proposals[i]);
      }
    } else {
      std::vector<std::size_t> spacers;
      std::vector<std::size_t> others;
      std::vector<double> flexibility(count, 0);
      double reserved = 0;
      for (std::size_t i = 0; i < count; ++i) {
        const Resolved& child = *plan.children[i];
        if (child.kind == Kind::spacer) {
          spacers.push_back(i);
          reserved += child.length;
          continue;
        }
        others.push_back(i);
        const double least = along(axis, size(child, proposalOf(axis, 0.0, offeredAcross)));
        const double most = along(axis, size(child, proposalOf(axis, infinity, offeredAcross)));
        flexibility[i] = std::isinf(most) ? infinity : most - least;
      }
      std::stable_sort(others.begin(), others.end(), [&](std::size_t a, std::size_t b) {
        return flexibility[a] < flexibility[b];
      });

      double remaining = *offeredAlong - spacingTotal - reserved;
      auto offer = [&](const std::vector<std::size_t>& order, bool atLeastMinimum) {
        for (std::size_t k = 0; k < order.size(); ++k) {
          const std::size_t i = order[k];
          double share = std::isinf(remaining)
                             ? remaining
                             : std::max(0.0, remaining / static_cast<double>(order.size() - k));
          if (atLeastMinimum) share = std::max(share, plan.children[i]->length);
          plan.proposals[i] = proposalOf(axis, share, offeredAcross);
          plan.sizes[i] = size(*plan.children[i], plan.proposals[i]);
          if (!std::isinf(remaining)) remaining -= along(axis, plan.sizes[i]);
        }
      };
      offer(others, false);
      remaining += reserved;
      offer(spacers, true);
    }

    double total = spacingTotal;
    double thickest = 0;
    for (const auto& child : plan.sizes) {
      total += along(axis, child);
      thickest = std::max(thickest, across(axis, child));
    }
    plan.size = axis == Axis::vertical ? Size{thickest, total} : Size{total, thickest};
    return plan;
  }

  void placeStack(const Resolved& node, Point origin, Proposal proposal, Size chosen,
                  std::vector<DrawnNode>& out) {
    const StackPlan plan = stackPlan(node, proposal);
    const Axis axis = node.axis;
    double offset = 0;
    for (std::size_t i = 0; i < plan.children.size(); ++i) {
      const Size child = plan.sizes[i];
      Point at = origin;
      if (axis == Axis::vertical) {
        at.x += (chosen.width - child.width) * factor(node.horizontal);
        at.y += offset;
      } else {
        at.x += offset;
        at.y += (chosen.height - child.height) * factor(node.vertical);
      }
      place(*plan.children[i], at, plan.proposals[i], out);
      offset += along(axis, child) + node.spacing;
    }
  }

  // --- grids

  struct GridPlan {
    std::vector<double> columnWidths;
    std::vector<double> columnGaps;  ///< after each column
    std::vector<double> rowHeights;
    Size size;
  };

  Proposal cellProposal(double columnWidth) {
    return {std::isfinite(columnWidth) ? std::optional<double>(columnWidth) : std::nullopt,
            std::nullopt};
  }

  // Flexible columns share the width evenly within their bounds; rows are as tall as their
  // tallest cell.
  GridPlan gridPlan(const Resolved& node, Proposal proposal) {
    GridPlan plan;
    const std::size_t columns = node.columns.size();
    double gaps = 0;
    for (std::size_t c = 0; c < columns; ++c) {
      const double gap =
          c + 1 < columns ? node.columns[c].spacing.value_or(detail::defaultSpacing) : 0;
      plan.columnGaps.push_back(gap);
      gaps += gap;
    }
    if (proposal.width && std::isfinite(*proposal.width)) {
      double remaining = std::max(0.0, *proposal.width - gaps);
      for (std::size_t c = 0; c < columns; ++c) {
        const auto& item = node.columns[c].size;
        const double share = remaining / static_cast<double>(columns - c);
        const double width = std::clamp(share, item.minimum, std::max(item.minimum, item.maximum));
        plan.columnWidths.push_back(width);
        remaining = std::max(0.0, remaining - width);
      }
    } else {
      for (std::size_t c = 0; c < columns; ++c) {
        const auto& item = node.columns[c].size;
        double width = 0;
        if (proposal.width) {
          width = item.maximum;  // offered an unbounded width
        } else {
          for (std::size_t i = c; i < node.children.size(); i += columns) {
            width = std::max(width, size(node.children[i], {}).width);
          }
        }
        plan.columnWidths.push_back(
            std::clamp(width, item.minimum, std::max(item.minimum, item.maximum)));
      }
    }
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      const std::size_t row = i / columns;
      if (row == plan.rowHeights.size()) plan.rowHeights.push_back(0);
      const Size cell = size(node.children[i], cellProposal(plan.columnWidths[i % columns]));
      plan.rowHeights[row] = std::max(plan.rowHeights[row], cell.height);
    }
    double width = gaps;
    for (double column : plan.columnWidths) width += column;
    double height = 0;
    for (double row : plan.rowHeights) height += row;
    if (!plan.rowHeights.empty()) {
      height += node.spacing * static_cast<double>(plan.rowHeights.size() - 1);
    }
    plan.size = {width, height};
    return plan;
  }

  void placeGrid(const Resolved& node, Point origin, Proposal proposal,
                 std::vector<DrawnNode>& out) {
    const GridPlan plan = gridPlan(node, proposal);
    const std::size_t columns = node.columns.size();
    std::vector<double> columnX;
    double x = 0;
    for (std::size_t c = 0; c < columns; ++c) {
      columnX.push_back(x);
      x += plan.columnWidths[c] + plan.columnGaps[c];
    }
    double y = 0;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      const std::size_t row = i / columns;
      const std::size_t column = i % columns;
      if (column == 0 && row > 0) y += plan.rowHeights[row - 1] + node.spacing;
      const Proposal cellOffer = cellProposal(plan.columnWidths[column]);
      const Size cell = size(node.children[i], cellOffer);
      const Alignment alignment = node.columns[column].alignment.value_or(
          Alignment{node.horizontal, VerticalAlignment::center});
      place(node.children[i],
            aligned({origin.x + columnX[column], origin.y + y},
                    {plan.columnWidths[column], plan.rowHeights[row]}, cell, alignment),
            cellOffer, out);
    }
  }

  const TextMeasurer& measurer_;
  std::unordered_map<Key, Size, KeyHash> sizes_;
  std::unordered_map<Key, MeasuredText, KeyHash> texts_;
};

Size finite(Size size, Size bound) {
  return {std::isfinite(size.width) ? size.width : bound.width,
          std::isfinite(size.height) ? size.height : bound.height};
}

}  // namespace

WidgetLayout layoutWidget(const AnyView& view, Size size, const EnvironmentValues& environment,
                          const TextMeasurer& measurer) {
  // Each distinct text is shaped once for the whole pass.
  const detail::ShapingScope shaping;
  const auto widget = detail::resolve(view, environment);
  WidgetLayout layout;
  layout.size = size;
  layout.widgetURL = widget.widgetURL;
  layout.colorScheme = environment.colorScheme();

  Engine engine(measurer);
  const Proposal whole{size.width, size.height};
  // The container background lies under everything and covers the widget.
  for (const auto& background : widget.backgrounds) {
    const Size chosen = finite(engine.size(background.content, whole), size);
    engine.place(background.content, aligned({0, 0}, size, chosen, background.alignment), whole,
                 layout.nodes);
  }
  const Size chosen = finite(engine.size(widget.root, whole), size);
  engine.place(widget.root, aligned({0, 0}, size, chosen, Alignment::center), whole, layout.nodes);
  return layout;
}

WidgetLayout layoutWidget(const AnyView& view, Size size, const EnvironmentValues& environment) {
  return layoutWidget(view, size, environment, systemTextMeasurer());
}

}  // namespace platform::ui
