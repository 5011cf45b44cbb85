// Foreground styles (the nearest wins, links draw their label in the link colour unless a style
// is set on them) and which URL a tap opens.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/colors.hpp"
#include "ui_fixtures.hpp"

namespace platform::ui {
namespace {

using testing::layOut;
using testing::nodesOf;
using testing::T;
using testing::url;

const auto primary = HierarchicalShapeStyle::primary;
const auto secondary = HierarchicalShapeStyle::secondary;

// Every text's style as the dump names it, in paint order.
std::vector<std::string> stylesOf(const AnyView& view) {
  // Lays the view out in 200 by 200, room enough that no text here is cut, and names each text's
  // style through styleName.
  std::vector<std::string> styles;
  const auto layout = layOut(view, {200, 200});
  for (const auto* text : nodesOf(layout, DrawnNode::Type::text)) {
    styles.push_back(styleName(text->style));
  }
  return styles;
}

// A title with no style of its own over a caption set to secondary, so a style placed around the
// row reaches only the title.
AnyView row() {
  return VStack(HorizontalAlignment::leading, 3,
                {T("title"), T("caption").foregroundStyle(secondary)});
}

TEST(Style, NearestStyleWins) {
  struct Case {
    const char* name;
    AnyView view;
    std::vector<std::string> styles;
  };
  // Nearness runs: the text's own style, then a style attached to the link, then the link colour,
  // then styles on views around the link; text with none of these falls back to primary.
  const std::vector<Case> cases{
      {"plain text is primary", T("a"), {"primary"}},
      {"a style on the stack reaches its texts, the text's own wins",
       VStack(HorizontalAlignment::leading, 0, {T("a"), T("b").foregroundStyle(primary)})
           .foregroundStyle(secondary),
       {"secondary", "primary"}},
      {"a link's label takes the link colour, a nearer style wins",
       Link(url("tarnix://a"), row()),
       {"link", "secondary"}},
      {"a style on the link itself is its label's",
       Link(url("tarnix://a"), row()).foregroundStyle(primary),
       {"primary", "secondary"}},
      {"through further modifiers the style is still on the link",
       Link(url("tarnix://a"), row()).foregroundStyle(primary).font(Font::system(12)),
       {"primary", "secondary"}},
      {"a style on a stack around the link is farther than the link colour",
       VStack(HorizontalAlignment::leading, 0, {Link(url("tarnix://a"), T("a"))})
           .foregroundStyle(primary),
       {"link"}},
      {"a fixed colour is a style too", T("a").foregroundStyle(Color::red), {"red"}},
  };
  for (const auto& c : cases) EXPECT_EQ(stylesOf(c.view), c.styles) << c.name;
}

TEST(Style, ShapesFillWithTheirColourOrTheStyle) {
  // The first circle's fill beats the stack's secondary style; the second, with no fill, is
  // coloured by the style and named after it.
  const auto layout = layOut(VStack(HorizontalAlignment::leading, 0,
                                    {Circle().fill(Color::cyan).frame(7, 7, Alignment::center),
                                     AnyView(Circle()).frame(7, 7, Alignment::center)})
                                 .foregroundStyle(secondary),
                             {100, 100});
  const auto circles = nodesOf(layout, DrawnNode::Type::circle);
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_EQ(colorName(circles[0]->color), "cyan");
  EXPECT_EQ(colorName(circles[1]->color), "secondary");
}

TEST(Style, ColourTableFollowsTheAppearance) {
  // Rounds each resolved channel to the nearest of 0 to 255 by adding 0.5 before truncating.
  auto bytes = [](const Color& color, ColorScheme scheme) {
    const auto value = resolvedColor(color, scheme);
    return std::vector<int>{int(value.red * 255 + 0.5), int(value.green * 255 + 0.5),
                            int(value.blue * 255 + 0.5)};
  };
  EXPECT_EQ(bytes(Color::green, ColorScheme::dark), (std::vector<int>{48, 209, 88}));
  EXPECT_EQ(bytes(Color::green, ColorScheme::light), (std::vector<int>{52, 199, 89}));
  EXPECT_EQ(bytes(Color::red, ColorScheme::dark), (std::vector<int>{255, 69, 58}));
  EXPECT_EQ(bytes(Color::cyan, ColorScheme::dark), (std::vector<int>{100, 210, 255}));
  EXPECT_EQ(bytes(Color::yellow, ColorScheme::dark), (std::vector<int>{255, 214, 10}));
  EXPECT_EQ(bytes(Color::accentColor, ColorScheme::dark), (std::vector<int>{10, 132, 255}));
  // Secondary in the dark scheme is checked only by its opacity, held between 0.55 and 0.6;
  // primary resolves to white in dark and black in light.
  const auto secondaryDark = resolvedColor(colorOfStyle(secondary), ColorScheme::dark);
  EXPECT_EQ(bytes(colorOfStyle(primary), ColorScheme::dark), (std::vector<int>{255, 255, 255}));
  EXPECT_GE(secondaryDark.opacity, 0.55);
  EXPECT_LE(secondaryDark.opacity, 0.6);
  EXPECT_EQ(bytes(colorOfStyle(primary), ColorScheme::light), (std::vector<int>{0, 0, 0}));
  // A fixed colour is the same in both.
  const Color fixed(Color::RGBColorSpace::sRGB, 0.06, 0.07, 0.07);
  EXPECT_EQ(resolvedColor(fixed, ColorScheme::dark), resolvedColor(fixed, ColorScheme::light));
  // Named as hex of its rounded channels: 0.06 × 255 = 15.3 gives 0f, 0.07 × 255 = 17.85 gives 12.
  EXPECT_EQ(colorName(fixed), "#0f1212");
}

TEST(HitTest, InnermostLinkElseWidgetURL) {
  // 10-point text: "outer" is 25 x 12.5 at the top, the inner link's "in" 10 x 12.5 under it.
  const auto layout = layOut(
      Link(url("tarnix://logs"), VStack(HorizontalAlignment::leading, 0,
                                        {T("outer"), Link(url("tarnix://agent/1"), T("in"))}))
          .widgetURL(url("tarnix://agents")),
      {100, 100});
  struct Case {
    Point at;
    std::string opens;
  };
  // The inner link spans x 0 to 10 and y 12.5 to 25: (5, 15) and (9.99, 24.99) fall in it, while
  // (10, 15) and (20, 15) lie just outside and reach the outer link; (60, 60) is outside both
  // links and falls back to the widget URL.
  const std::vector<Case> cases{
      {{1, 1}, "tarnix://logs"},           {{5, 15}, "tarnix://agent/1"},
      {{20, 15}, "tarnix://logs"},         {{60, 60}, "tarnix://agents"},
      {{9.99, 24.99}, "tarnix://agent/1"}, {{10, 15}, "tarnix://logs"},
  };
  for (const auto& c : cases) {
    const auto opened = hitTest(layout, c.at);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->absoluteString(), c.opens) << c.at.x << "," << c.at.y;
  }
  // With neither a link nor a widget URL, a hit gives no URL.
  EXPECT_FALSE(hitTest(layOut(T("a"), {50, 50}), {1, 1}).has_value());
}

TEST(LayoutDump, ListsEveryDrawnNodeInPaintOrder) {
  const auto gradient = LinearGradient(Gradient{{Color::red, Color::blue}}, UnitPoint::topLeading,
                                       UnitPoint::bottomTrailing);
  // Frames in the dump: the 12-point text is 8 × 6 = 48 wide and 15 tall, so the link is 7 + 48 =
  // 55 by 15 and the dot is centred at (15 − 7) / 2 = 4; the empty text is 0 wide but a line tall;
  // with one line in 20 points, "abcdefgh" keeps three characters and an ellipsis.
  const auto layout = layOut(
      VStack(HorizontalAlignment::leading, 0,
             {Link(url("tarnix://agent/1"),
                   HStack(VerticalAlignment::center, 0,
                          {Circle().fill(Color::green).frame(7, 7, Alignment::center),
                           T("Say \"hi\"").font(Font::system(12, Font::Weight::semibold))})),
              T(""), T("abcdefgh").lineLimit(1).frame(20, 20, Alignment::topLeading)})
          .containerBackground(ContainerBackgroundPlacement::widget, Alignment::center, gradient),
      {100, 60});
  // Nodes appear in paint order with the background first, quotes in strings are escaped, and the
  // text inside the link carries the link style.
  EXPECT_EQ(
      layoutNodesJSON(layout),
      R"([{"type":"background","frame":[0,0,100,60],"colors":["red","blue"]},)"
      R"({"type":"link","frame":[0,0,55,15],"url":"tarnix://agent/1"},)"
      R"({"type":"circle","frame":[0,4,7,7],"color":"green"},)"
      R"({"type":"text","frame":[7,0,48,15],"text":"Say \"hi\"","font":{"size":12,"weight":"semibold"},"style":"link","lines":["Say \"hi\""],"truncated":false},)"
      R"({"type":"text","frame":[0,15,0,12.5],"text":"","font":{"size":10,"weight":"regular"},"style":"primary","lines":[],"truncated":false},)"
      R"({"type":"text","frame":[0,27.5,20,12.5],"text":"abcdefgh","font":{"size":10,"weight":"regular"},"style":"primary","lines":["abc…"],"truncated":true}])");
}

}  // namespace
}  // namespace platform::ui
