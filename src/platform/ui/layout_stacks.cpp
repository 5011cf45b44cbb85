// Layout of stacks and grids: how the length along a stack is shared among its children, and
// what a column or a grid leaves out when its children do not fit.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

#include "platform/ui/layout_engine.hpp"

namespace platform::ui::detail {

using Kind = Resolved::Kind;

Engine::StackPlan Engine::stackPlan(const Resolved& node, Proposal proposal) {
  const Axis axis = node.axis;
  StackPlan plan;
  for (const auto& child : node.children) {
    // Empty children are dropped entirely: they get no proposal, no size and no spacing.
    if (child.kind != Kind::empty) plan.children.push_back(&child);
  }
  const std::size_t count = plan.children.size();
  plan.proposals.resize(count);
  plan.sizes.resize(count);
  plan.shown.assign(count, true);
  if (count == 0) return plan;

  const auto offeredAlong = along(axis, proposal);
  const auto offeredAcross = across(axis, proposal);
  // Unoffered along the axis, every child takes its ideal length and shares the offer across.
  if (!offeredAlong) {
    for (std::size_t i = 0; i < count; ++i) {
      plan.proposals[i] = proposalOf(axis, std::nullopt, offeredAcross);
      plan.sizes[i] = size(*plan.children[i], plan.proposals[i]);
    }
  } else {
    // A column whose children want more height than it is offered fills from the top: the
    // children lower down give up their lines first, and none is cut while a later one is not.
    bool overflows = false;
    if (axis == Axis::vertical && std::isfinite(*offeredAlong)) {
      // The column's wish: spacing between children, spacers at their minimum, the rest at their
      // ideal. Three children 40 tall with spacing 8 want 136; offered 120, the column overflows.
      // A horizontal stack never takes this path.
      double wanted = node.spacing * static_cast<double>(count - 1);
      for (const Resolved* child : plan.children) {
        wanted += child->kind == Kind::spacer
                      ? child->length
                      : along(axis, size(*child, proposalOf(axis, std::nullopt, offeredAcross)));
      }
      overflows = wanted > *offeredAlong + layoutEpsilon;
    }
    if (overflows) {
      plan.overflowed = true;
      fillFromTop(node, proposal, plan);
    } else {
      shareAlong(node, proposal, plan);
    }
  }

  // Only shown children count: the along length sums theirs plus the spacing between them, and the
  // across length is the thickest.
  double total = 0;
  double thickest = 0;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!plan.shown[i]) continue;
    total += along(axis, plan.sizes[i]);
    thickest = std::max(thickest, across(axis, plan.sizes[i]));
    ++shown;
  }
  if (shown > 1) total += node.spacing * static_cast<double>(shown - 1);
  // A column that overflows takes all it is offered, its children from the top: what they
  // could not use lies under the last one shown.
  if (plan.overflowed) total = std::max(total, *along(axis, proposal));
  plan.size = axis == Axis::vertical ? Size{thickest, total} : Size{total, thickest};
  return plan;
}

// Children are offered an even share of what remains, higher priority first and, within one
// priority, least flexible first; a priority keeps back what the lower ones need at least.
// Spacers are offered what is left after all the others, each at least its minimum.
void Engine::shareAlong(const Resolved& node, Proposal proposal, StackPlan& plan) {
  const Axis axis = node.axis;
  const std::size_t count = plan.children.size();
  const auto offeredAcross = across(axis, proposal);
  std::vector<std::size_t> spacers;
  std::map<double, std::vector<std::size_t>, std::greater<>> byPriority;
  // `least` is a child's length when offered zero; `flexibility` is how much more it takes when
  // offered infinity, infinite when it takes all. `std::greater<>` walks the highest priority
  // first.
  std::vector<double> flexibility(count, 0);
  std::vector<double> least(count, 0);
  double reserved = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Resolved& child = *plan.children[i];
    if (child.kind == Kind::spacer) {
      spacers.push_back(i);
      // Spacer minimums are set aside before the others share.
      reserved += child.length;
      continue;
    }
    byPriority[child.priority].push_back(i);
    least[i] = along(axis, size(child, proposalOf(axis, 0.0, offeredAcross)));
    const double most = along(axis, size(child, proposalOf(axis, infinity, offeredAcross)));
    flexibility[i] = std::isinf(most) ? infinity : most - least[i];
  }

  double remaining =
      *along(axis, proposal) - node.spacing * static_cast<double>(count - 1) - reserved;
  // Every non-spacer's least length is held back at first. Before each priority group is offered
  // space, its own least is released, so only lower groups keep theirs.
  double keptBack = 0;
  for (const auto& [priority, group] : byPriority) {
    for (const std::size_t i : group) keptBack += least[i];
  }
  // Each child gets the available length split evenly among those still waiting, so what a stiffer
  // one leaves is shared by the rest: with 300 for three, the first gets 100; if it uses 60, the
  // next two get 120 each.
  auto offer = [&](std::vector<std::size_t> order, bool atLeastMinimum) {
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return flexibility[a] < flexibility[b]; });
    double available = remaining - keptBack;
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t i = order[k];
      double share = std::isinf(available)
                         ? available
                         : std::max(0.0, available / static_cast<double>(order.size() - k));
      if (atLeastMinimum) share = std::max(share, plan.children[i]->length);
      plan.proposals[i] = proposalOf(axis, share, offeredAcross);
      plan.sizes[i] = size(*plan.children[i], plan.proposals[i]);
      // With an infinite remainder nothing is subtracted; this avoids infinity minus infinity
      // (NaN) when a child takes an infinite length.
      if (!std::isinf(remaining)) {
        remaining -= along(axis, plan.sizes[i]);
        available -= along(axis, plan.sizes[i]);
      }
    }
  };
  for (const auto& [priority, group] : byPriority) {
    for (const std::size_t i : group) keptBack -= least[i];
    offer(group, false);
  }
  // After all other children, the spacers' reservation returns and nothing is held back, so the
  // spacers share everything left. For example, 200 offered and 150 used leaves 50 for a single
  // spacer.
  keptBack = 0;
  remaining += reserved;
  offer(spacers, true);
}

// In order, each child gets its ideal length capped by the room left; a spacer shrinks to the room
// left, up to its minimum. The gap counts only before the second shown child and the ones after
// it.
void Engine::fillFromTop(const Resolved& node, Proposal proposal, StackPlan& plan) {
  const Axis axis = node.axis;
  const auto offeredAcross = across(axis, proposal);
  double remaining = *along(axis, proposal);
  bool full = false;
  bool first = true;
  for (std::size_t i = 0; i < plan.children.size(); ++i) {
    const Resolved& child = *plan.children[i];
    const double gap = first ? 0 : node.spacing;
    const double room = remaining - gap;
    // Once the gap alone overruns, this child and every later one are left out.
    if (full || room < -layoutEpsilon) {
      full = true;
      plan.shown[i] = false;
      continue;
    }
    if (child.kind == Kind::spacer) {
      const double length = std::min(child.length, std::max(0.0, room));
      plan.proposals[i] = proposalOf(axis, length, offeredAcross);
      plan.sizes[i] = axis == Axis::vertical ? Size{0, length} : Size{length, 0};
    } else {
      const double ideal = along(axis, size(child, proposalOf(axis, std::nullopt, offeredAcross)));
      // The cap lets a text give up lines and end with an ellipsis instead of being left out.
      plan.proposals[i] = proposalOf(axis, std::min(std::max(0.0, room), ideal), offeredAcross);
      plan.sizes[i] = size(child, plan.proposals[i]);
      if (along(axis, plan.sizes[i]) > room + layoutEpsilon) {
        // Not even its least fits: it and everything after it are left out.
        full = true;
        plan.shown[i] = false;
        continue;
      }
    }
    remaining = room - along(axis, plan.sizes[i]);
    first = false;
  }
}

void Engine::placeStack(const Resolved& node, Point origin, Proposal proposal, Size chosen,
                        std::vector<DrawnNode>& out) {
  // Planning again with the same proposal hits the size cache, so the sizes match those chosen.
  const StackPlan plan = stackPlan(node, proposal);
  const Axis axis = node.axis;
  double offset = 0;
  for (std::size_t i = 0; i < plan.children.size(); ++i) {
    if (!plan.shown[i]) continue;
    const Size child = plan.sizes[i];
    Point at = origin;
    if (axis == Axis::vertical) {
      // Children follow each other along the axis; across, the stack's alignment places each
      // within the chosen thickness. Children left out take no spacing.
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

namespace {

// A cell is offered its column's width, or none if that is infinite, and no height, so it takes
// its ideal height.
Proposal cellProposal(double columnWidth) {
  return {std::isfinite(columnWidth) ? std::optional<double>(columnWidth) : std::nullopt,
          std::nullopt};
}

}  // namespace

// Flexible columns share the width evenly within their bounds; rows are as tall as their
// tallest cell. Offered a height, the grid shows the rows that fit it, from the top.
Engine::GridPlan Engine::gridPlan(const Resolved& node, Proposal proposal) {
  GridPlan plan;
  // Children fill the grid row by row. Each column has its own gap after it, or the default,
  // except the last.
  const std::size_t columns = node.columns.size();
  double gaps = 0;
  for (std::size_t c = 0; c < columns; ++c) {
    const double gap =
        c + 1 < columns ? node.columns[c].spacing.value_or(detail::defaultSpacing) : 0;
    plan.columnGaps.push_back(gap);
    gaps += gap;
  }
  if (proposal.width && std::isfinite(*proposal.width)) {
    // Example: 300 wide, two columns, gap 8: 292 remain; the first column's share of 146 is
    // clamped to its bounds, and the rest goes to the second. `std::max(minimum, maximum)` keeps
    // `std::clamp`'s precondition.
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
        // Offered an infinite width, each column takes its maximum, possibly infinite. Unoffered,
        // it takes its widest cell's ideal; `i += columns` walks down one column.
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
  std::vector<double> rows;
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    // Each row is as tall as its tallest cell at its column's width; a part-filled last row counts
    // as well.
    const std::size_t row = i / columns;
    if (row == rows.size()) rows.push_back(0);
    const Size cell = size(node.children[i], cellProposal(plan.columnWidths[i % columns]));
    rows[row] = std::max(rows[row], cell.height);
  }
  double height = 0;
  for (const double row : rows) {
    // Rows are kept from the top while they and the spacing before them fit; the first row has no
    // spacing before it. After the first row that overruns, none follows.
    const double next = height + (plan.rowHeights.empty() ? 0 : node.spacing) + row;
    if (proposal.height && next > *proposal.height + layoutEpsilon) break;
    plan.rowHeights.push_back(row);
    height = next;
  }
  double width = gaps;
  // The width is the gaps plus every column, infinite if a column is.
  for (double column : plan.columnWidths) width += column;
  plan.size = {width, height};
  return plan;
}

void Engine::placeGrid(const Resolved& node, Point origin, Proposal proposal,
                       std::vector<DrawnNode>& out) {
  const GridPlan plan = gridPlan(node, proposal);
  const std::size_t columns = node.columns.size();
  std::vector<double> columnX;
  double x = 0;
  for (std::size_t c = 0; c < columns; ++c) {
    columnX.push_back(x);
    // Each column's x is the sum of the widths and gaps before it.
    x += plan.columnWidths[c] + plan.columnGaps[c];
  }
  double y = 0;
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    const std::size_t row = i / columns;
    // Children in rows the plan left out are not placed.
    if (row >= plan.rowHeights.size()) break;
    const std::size_t column = i % columns;
    // At each new row, y moves down by the previous row's height and the grid's spacing.
    if (column == 0 && row > 0) y += plan.rowHeights[row - 1] + node.spacing;
    const Proposal cellOffer = cellProposal(plan.columnWidths[column]);
    const Size cell = size(node.children[i], cellOffer);
    // A cell sits in a rectangle of its column's width by its row's height; without a column
    // alignment it uses the grid's horizontal alignment, centred vertically.
    const Alignment alignment = node.columns[column].alignment.value_or(
        Alignment{node.horizontal, VerticalAlignment::center});
    place(node.children[i],
          aligned({origin.x + columnX[column], origin.y + y},
                  {plan.columnWidths[column], plan.rowHeights[row]}, cell, alignment),
          cellOffer, out);
  }
}

}  // namespace platform::ui::detail
