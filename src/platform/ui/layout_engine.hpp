// The layout pass: the parent proposes a size, the child chooses its own, the parent places it.
// Sizes are in points; a proposal's dimension is a length (possibly infinite) or unspecified, in
// which case the child answers with its ideal size. Internal to the toolkit.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/ui/resolved_node.hpp"
#include "platform/ui/text_measurer.hpp"
#include "platform/ui/widget_layout.hpp"

namespace platform::ui::detail {

/// What a parent offers: each dimension a length, or unspecified (the child's ideal size).
struct Proposal {
  std::optional<double> width;
  std::optional<double> height;
};

inline constexpr double layoutEpsilon = 1e-6;

double along(Axis axis, Size size);
double across(Axis axis, Size size);
std::optional<double> along(Axis axis, Proposal proposal);
std::optional<double> across(Axis axis, Proposal proposal);
Proposal proposalOf(Axis axis, std::optional<double> alongLength,
                    std::optional<double> acrossLength);
double factor(HorizontalAlignment alignment);
double factor(VerticalAlignment alignment);
/// Where a child of `child` size sits inside `container` at `alignment`.
Point aligned(Point origin, Size container, Size child, Alignment alignment);

class Engine {
 public:
  /// `widget` is the size laid out in: no text is measured past the lines it can show.
  Engine(const TextMeasurer& measurer, Size widget) : measurer_(measurer), widget_(widget) {}

  Size size(const Resolved& node, Proposal proposal);
  void place(const Resolved& node, Point origin, Proposal proposal, std::vector<DrawnNode>& out);

 private:
  struct Key {
    const void* node;
    double a;  // -1 when unspecified
    double b;
    double c;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept;
  };

  Size choose(const Resolved& node, Proposal proposal);

  // text: the lines measured, and the font they were measured in (smaller than the node's
  // where the text shrinks to fit)
  struct FittedText {
    const MeasuredText* measured;
    Font font;
  };
  const MeasuredText& measure(const Resolved& node, const Font& font, std::optional<double> width,
                              int maxLines);
  int visibleLines(const Font& font);
  FittedText fitted(const Resolved& node, std::optional<double> width, int maxLines);
  FittedText text(const Resolved& node, Proposal proposal);

  // stacks and grids (layout_stacks.cpp)
  struct StackPlan {
    std::vector<const Resolved*> children;
    std::vector<Proposal> proposals;
    std::vector<Size> sizes;
    std::vector<bool> shown;  ///< a child the stack has no room for is left out
    bool overflowed = false;  ///< the children want more than the stack is offered
    Size size;
  };
  StackPlan stackPlan(const Resolved& node, Proposal proposal);
  void shareAlong(const Resolved& node, Proposal proposal, StackPlan& plan);
  void fillFromTop(const Resolved& node, Proposal proposal, StackPlan& plan);
  void placeStack(const Resolved& node, Point origin, Proposal proposal, Size chosen,
                  std::vector<DrawnNode>& out);

  struct GridPlan {
    std::vector<double> columnWidths;
    std::vector<double> columnGaps;  ///< after each column
    std::vector<double> rowHeights;  ///< of the rows shown: those that fit the offered height
    Size size;
  };
  GridPlan gridPlan(const Resolved& node, Proposal proposal);
  void placeGrid(const Resolved& node, Point origin, Proposal proposal,
                 std::vector<DrawnNode>& out);

  const TextMeasurer& measurer_;
  Size widget_;
  std::unordered_map<Key, Size, KeyHash> sizes_;
  std::unordered_map<Key, MeasuredText, KeyHash> texts_;
};

}  // namespace platform::ui::detail
