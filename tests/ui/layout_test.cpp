// Layout: what stacks, spacers, frames, padding and grids offer their children and where they
// place them, with text of known width so that every frame is exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/uuid.hpp"
#include "ui_fixtures.hpp"

namespace platform::ui {
namespace {

using testing::framesOf;
using testing::layOut;
using testing::T;
using Type = DrawnNode::Type;

// One table row: a view laid out inside a widget of the given size, and the frames its texts must
// get; shapes and other nodes are not compared here.
struct FrameCase {
  const char* name;
  AnyView view;
  Size widget;
  std::vector<Rect> texts;  // every text's frame, in paint order
};

// A 7 by 7 green circle; centred on a 12.5-tall line it sits (12.5 − 7) / 2 = 2.75 below the
// line's top, the y the shape tests expect.
AnyView dot() {
  return Circle().fill(Color::green).frame(7, 7, Alignment::center);
}

// A title over a detail, leading, 3 apart; "ab" over a detail wrapped into three lines at width 20
// stands 12.5 + 3 + 37.5 = 53 tall.
AnyView row(std::string title, std::string detail) {
  return VStack(HorizontalAlignment::leading, 3, {T(std::move(title)), T(std::move(detail))});
}

// Only the maximum width is opened up, so the frame takes any width proposed and places its child
// by the alignment; offered 100, a centred "ab" lands at (100 − 10) / 2 = 45.
FlexibleFrame fillWidth(Alignment alignment) {
  FlexibleFrame frame;
  frame.maxWidth = infinity;
  frame.alignment = alignment;
  return frame;
}

TEST(Layout, FramesOfTexts) {
  // Two such columns split the width after an 8-point gap: at 208 each is (208 − 8) / 2 = 100 and
  // the second starts at 108, at 108 it starts at 58. A row is as tall as its tallest cell and
  // shorter cells are centred in it, so "c" beside the 25-tall "a\nb" sits at 22.5 + 6.25 = 28.75.
  const GridItem column = GridItem::flexible(10, infinity);
  const std::vector<FrameCase> cases{
      {"vertical stack, leading, spacing 4",
       VStack(HorizontalAlignment::leading, 4, {T("ab"), T("abcd")}),
       {200, 100},
       {{0, 0, 10, 12.5}, {0, 16.5, 20, 12.5}}},
      {"vertical stack, centre, default spacing 8",
       VStack(HorizontalAlignment::center, std::nullopt, {T("ab"), T("abcd")}),
       {200, 100},
       {{5, 0, 10, 12.5}, {0, 20.5, 20, 12.5}}},
      {"horizontal stack, top, default spacing, a taller second child",
       HStack(VerticalAlignment::top, std::nullopt, {T("ab"), T("a\nb")}),
       {200, 100},
       {{0, 0, 10, 12.5}, {18, 0, 5, 25}}},
      {"horizontal stack, bottom",
       HStack(VerticalAlignment::bottom, 0, {T("ab"), T("a\nb")}),
       {200, 100},
       {{0, 12.5, 10, 12.5}, {10, 0, 5, 25}}},
      {"empty views take no space and no spacing",
       VStack(HorizontalAlignment::leading, 4, {T("ab"), EmptyView(), EmptyView(), T("ab")}),
       {200, 100},
       {{0, 0, 10, 12.5}, {0, 16.5, 10, 12.5}}},
      {"a spacer takes what is left",
       HStack(VerticalAlignment::center, 0, {T("ab"), Spacer(), T("cd")}),
       {200, 100},
       {{0, 0, 10, 12.5}, {190, 0, 10, 12.5}}},
      // Spacer's default minimum of 8 is kept back: the long text wraps at 20, the spacer
      // takes 10, the short text comes last.
      {"a spacer's default minimum is kept from the others",
       HStack(VerticalAlignment::top, 0, {T("abcdefgh"), Spacer(), T("ab")}),
       {40, 100},
       {{0, 0, 20, 25}, {30, 0, 10, 12.5}}},
      {"a spacer with minimum 0 lets the others take everything",
       HStack(VerticalAlignment::top, 0, {T("abcdefgh"), Spacer(0), T("ab")}),
       {40, 100},
       {{0, 0, 30, 25}, {30, 0, 10, 12.5}}},
      {"a spacer's minimum holds when the stack is too narrow",
       HStack(VerticalAlignment::top, 0, {T("ab"), Spacer(30), T("ab")}),
       {40, 100},
       {{0, 0, 5, 25}, {35, 0, 5, 25}}},
      {"a vertical spacer pushes the rest to the bottom",
       VStack(HorizontalAlignment::leading, 0, {T("ab"), Spacer(), T("cd")}),
       {50, 100},
       {{0, 0, 10, 12.5}, {0, 87.5, 10, 12.5}}},
      {"a flexible frame takes the offered width, content leading",
       VStack(HorizontalAlignment::center, 0,
              {T("ab").frame(fillWidth(Alignment::leading)), T("abcd")}),
       {100, 100},
       {{0, 0, 10, 12.5}, {40, 12.5, 20, 12.5}}},
      {"a flexible frame, content centred",
       T("ab").frame(fillWidth(Alignment::center)),
       {100, 100},
       {{45, 0, 10, 12.5}}},
      {"a fixed frame proposes its size and centres its child",
       T("abcdefgh").frame(20, 30, Alignment::center),
       {100, 100},
       {{0, 2.5, 20, 25}}},
      {"a fixed frame at the trailing edge",
       T("ab").frame(30, 20, Alignment::bottomTrailing),
       {100, 100},
       {{20, 7.5, 10, 12.5}}},
      {"padding insets all four edges",
       VStack(HorizontalAlignment::leading, 0, {T("ab").padding(14), T("cd")}),
       {100, 100},
       {{14, 14, 10, 12.5}, {0, 40.5, 10, 12.5}}},
      {"padding narrows what the child is offered",
       T("abcd efgh").padding(10),
       {50, 100},
       {{10, 10, 20, 25}}},
      {"two flexible columns share the width, rows spaced by the grid's spacing",
       LazyVGrid({column, column}, HorizontalAlignment::leading, 10, PinnedScrollableViews::none,
                 {T("ab").frame(fillWidth(Alignment::leading)), T("abcd"), T("a\nb"), T("c")}),
       {208, 100},
       {{0, 0, 10, 12.5}, {108, 0, 20, 12.5}, {0, 22.5, 5, 25}, {108, 28.75, 5, 12.5}}},
      {"a grid's last row may be short",
       LazyVGrid({column, column}, HorizontalAlignment::leading, 4, PinnedScrollableViews::none,
                 {T("a"), T("b"), T("c")}),
       {108, 100},
       {{0, 0, 5, 12.5}, {58, 0, 5, 12.5}, {0, 16.5, 5, 12.5}}},
      // Offered 40 in height, the column fills from the top: the first text keeps its two
      // lines and the second gives one up.
      {"a stack offered less height than it needs",
       VStack(HorizontalAlignment::leading, 0, {T("abcd efgh"), T("ijkl mnop")}),
       {20, 40},
       {{0, 0, 20, 25}, {0, 25, 20, 12.5}}},
      {"an overflowing column leaves out whole children from the bottom, and their spacing",
       VStack(HorizontalAlignment::leading, 4, {T("ab"), T("cd"), T("ef")}),
       {100, 30},
       {{0, 0, 10, 12.5}, {0, 16.5, 10, 12.5}}},
      // Rows of a title and a three-line detail, 53 tall: the second row keeps what fits of it,
      // in whole lines, once the first is whole.
      {"the last row gives up its detail's last lines first",
       VStack(HorizontalAlignment::leading, 8,
              {row("ab", "abcd efgh ijkl"), row("cd", "abcd efgh ijkl")}),
       {20, 90},
       {{0, 0, 10, 12.5}, {0, 15.5, 20, 37.5}, {0, 61, 10, 12.5}, {0, 76.5, 20, 12.5}}},
      {"then the detail's first line, then the whole row",
       VStack(HorizontalAlignment::leading, 8,
              {row("ab", "abcd efgh ijkl"), row("cd", "abcd efgh ijkl")}),
       {20, 80},
       {{0, 0, 10, 12.5}, {0, 15.5, 20, 37.5}, {0, 61, 10, 12.5}}},
      {"a row whose first line does not fit is left out",
       VStack(HorizontalAlignment::leading, 8,
              {row("ab", "abcd efgh ijkl"), row("cd", "abcd efgh ijkl")}),
       {20, 70},
       {{0, 0, 10, 12.5}, {0, 15.5, 20, 37.5}}},
  };
  // The overflow cases trace so: one row is 53 tall, so the second starts at 53 + 8 = 61 and its
  // detail at 61 + 12.5 + 3 = 76.5; at 90 that leaves 13.5, one line; at 80 no detail line fits
  // but the title ends at 73.5; at 70 even the title would pass the bottom. At height 30, "ab" and
  // "cd" end at 29 and "ef" with its spacing does not fit.
  for (const auto& c : cases) {
    EXPECT_EQ(framesOf(layOut(c.view, c.widget), Type::text), c.texts) << c.name;
  }
}

// A number that would be cut shrinks, a quarter point at a time, until it fits what its row
// offers it first: the row less the least its label needs (one ellipsis, 5 points).
TEST(Layout, TextShrinksToFitAndHigherPriorityComesFirst) {
  // Priority 1 lays the number out first, after keeping back the label's least of 5: 40 − 5 = 35.
  // Ten characters take 50 at size 10, so the size steps down by quarters until 10 × 3.5 = 35 fits
  // at size 7; the line is then 12.5 × 0.7 = 8.75 tall, centred at (12.5 − 8.75) / 2 = 1.875. The
  // label gets the 5 left, room for the ellipsis alone.
  const auto layout =
      layOut(HStack(VerticalAlignment::center, 0,
                    {T("abcdefghij").lineLimit(1).minimumScaleFactor(0.25).layoutPriority(1),
                     T("label").lineLimit(1)}),
             {40, 50});
  const auto texts = testing::nodesOf(layout, Type::text);
  ASSERT_EQ(texts.size(), 2u);
  // 7 is the largest quarter step that fits: at 7.25 the text would be 36.25 wide.
  EXPECT_EQ(texts[0]->font.size, 7);
  EXPECT_EQ(texts[0]->lines, std::vector<std::string>{"abcdefghij"});
  EXPECT_EQ(texts[0]->frame, (Rect{0, 1.875, 35, 8.75}));
  EXPECT_EQ(texts[1]->lines, std::vector<std::string>{"…"});
  EXPECT_EQ(texts[1]->frame, (Rect{35, 0, 5, 12.5}));
  // Where it fits, a text keeps its size; below the smallest size it is cut as usual.
  const auto roomy = layOut(T("abcdefghij").lineLimit(1).minimumScaleFactor(0.25), {60, 50});
  // At size 10 the text is 50 wide, within 60, so it is not shrunk.
  EXPECT_EQ(testing::nodesOf(roomy, Type::text)[0]->font.size, 10);
  // A factor of 0.5 stops at size 5, where the text is still 25 wide against 20, so it is cut and
  // marked truncated.
  const auto narrow = layOut(T("abcdefghij").lineLimit(1).minimumScaleFactor(0.5), {20, 50});
  EXPECT_EQ(testing::nodesOf(narrow, Type::text)[0]->font.size, 5);
  EXPECT_TRUE(testing::nodesOf(narrow, Type::text)[0]->truncated);
}

TEST(Layout, ShapesTakeTheirFrame) {
  // A header: title, spacer, dot; the dot sits at the trailing edge, centred on the title.
  const auto layout = layOut(
      HStack(VerticalAlignment::center, std::nullopt, {T("Title"), Spacer(), dot()}), {100, 50});
  // The spacer pushes the dot to 100 − 7 = 93, and centring on the 12.5-tall title puts it 2.75
  // down.
  EXPECT_EQ(framesOf(layout, Type::circle), (std::vector<Rect>{{93, 2.75, 7, 7}}));
  EXPECT_EQ(framesOf(layout, Type::text), (std::vector<Rect>{{0, 0, 25, 12.5}}));
}

TEST(Layout, RootIsCentredAndBackgroundCoversTheWidget) {
  static const FixedAdvanceTextMeasurer measurer;
  const auto gradient = LinearGradient(Gradient{{Color::red, Color::blue}}, UnitPoint::topLeading,
                                       UnitPoint::bottomTrailing);
  const auto layout = layoutWidget(
      T("ab")
          .font(Font::system(10))
          .padding(14)
          .containerBackground(ContainerBackgroundPlacement::widget, Alignment::center, gradient),
      {170, 170}, {}, measurer);
  ASSERT_EQ(layout.nodes.size(), 2u);
  EXPECT_EQ(layout.nodes[0].type, Type::background);
  EXPECT_EQ(layout.nodes[0].frame, (Rect{0, 0, 170, 170}));
  // The padded text is 38 by 40.5 and centred in 170 by 170: x = (170 − 38) / 2 + 14 = 80, y =
  // (170 − 40.5) / 2 + 14 = 78.75; the background ignores the padding and covers the whole widget.
  EXPECT_EQ(layout.nodes[1].frame, (Rect{80, 78.75, 10, 12.5}));
}

TEST(Layout, TheWidgetFrameKeepsContentAtTheTop) {
  // The container's shape: header, content, a final spacer of minimum 0, an inset of 14.
  const auto layout = layOut(
      VStack(HorizontalAlignment::leading, 10,
             {HStack(VerticalAlignment::center, std::nullopt, {T("Agents"), Spacer(), dot()}),
              VStack(HorizontalAlignment::leading, 8, {T("one"), T("two")}), Spacer(0)})
          .padding(14),
      {170, 170});
  // The trailing Spacer(0) takes the height left over, so the content stays at the top: the header
  // at 14, the content 12.5 + 10 below at 36.5, "two" 12.5 + 8 further at 57.
  EXPECT_EQ(framesOf(layout, Type::text),
            (std::vector<Rect>{{14, 14, 30, 12.5}, {14, 36.5, 15, 12.5}, {14, 57, 15, 12.5}}));
  // The dot ends at the inset, 170 − 14 − 7 = 149, and is centred on the header line at 14 + 2.75
  // = 16.75.
  EXPECT_EQ(framesOf(layout, Type::circle), (std::vector<Rect>{{149, 16.75, 7, 7}}));
}

// An element with an identifier, handed out by reference through id(), and the title its row
// shows.
struct Item {
  foundation::UUID identifier;
  std::string title;
  const foundation::UUID& id() const { return identifier; }
};

TEST(Layout, ForEachChildrenStandInTheEnclosingStack) {
  const std::vector<Item> items{{foundation::UUID({1}), "ab"}, {foundation::UUID({2}), "cd"}};
  const auto layout =
      layOut(VStack(HorizontalAlignment::leading, 4,
                    {T("head"), ForEach(items, [](const Item& item) { return T(item.title); })}),
             {100, 100});
  // The ForEach's rows are spaced like direct children of the stack: 12.5 + 4 = 16.5, then 16.5 +
  // 12.5 + 4 = 33.
  EXPECT_EQ(framesOf(layout, Type::text),
            (std::vector<Rect>{{0, 0, 20, 12.5}, {0, 16.5, 10, 12.5}, {0, 33, 10, 12.5}}));
}

// An environment key: its Value type and the value read where none has been set.
struct Shade {
  using Value = std::string;
  static Value defaultValue() { return "none"; }
};

struct ShadeLabel {
  // The body is built from the environment at the place it is laid out, so the same label shows
  // different text under different overrides.
  AnyView body(const EnvironmentValues& environment) const {
    return T(environment.get<Shade>() +
             (environment.colorScheme() == ColorScheme::dark ? "/dark" : "/light"));
  }
};

TEST(Layout, CompositeBodiesReadTheEnvironmentWhereTheyStand) {
  const auto layout =
      layOut(VStack(HorizontalAlignment::leading, 0,
                    {AnyView(ShadeLabel{}), AnyView(ShadeLabel{}).environment<Shade>("deep")}),
             {200, 100}, EnvironmentValues().withColorScheme(ColorScheme::light));
  const auto texts = testing::nodesOf(layout, Type::text);
  ASSERT_EQ(texts.size(), 2u);
  // The first label has no override and reads the default; the second reads "deep" from its own
  // modifier, and both see the light scheme passed to the layout.
  EXPECT_EQ(*texts[0]->text, "none/light");
  EXPECT_EQ(*texts[1]->text, "deep/light");
  EXPECT_EQ(layout.colorScheme, ColorScheme::light);
}

}  // namespace
}  // namespace platform::ui
