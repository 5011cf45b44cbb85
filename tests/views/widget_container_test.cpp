// The frame around every widget: header, content placement, inset, background and widget link.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "views/widget_container.hpp"

namespace tarnix {
namespace {

using namespace fixtures;
using namespace platform::ui;

// A single verbatim text, so "content" is the only text the content area draws.
AnyView probe() {
  return Text(verbatim, "content");
}

// This test covers every family. The background is the first node and fills the widget with a
// two-colour sRGB gradient from top-leading to bottom-trailing. The header title is 13 semibold at
// (14, 14), with a 7-point green dot at the trailing inset, centred on the title.
TEST(WidgetContainer, HeaderContentInsetAndLinkInEveryFamily) {
  for (const auto family : allFamilies) {
    SCOPED_TRACE(familyLabel(family));
    const auto layout = layOut(probe(), family, "Active Agents", logsDeepLink());
    const Size size = platform::widgetkit::sizeOf(family);

    ASSERT_FALSE(layout.nodes.empty());
    const auto& background = layout.nodes.front();
    EXPECT_EQ(background.type, DrawnNode::Type::background);
    EXPECT_EQ(background.frame, (Rect{0, 0, size.width, size.height}));
    constexpr auto sRGB = Color::RGBColorSpace::sRGB;
    EXPECT_EQ(background.gradientColors, (std::vector<Color>{Color(sRGB, 0.06, 0.07, 0.07, 1.0),
                                                             Color(sRGB, 0.09, 0.11, 0.12, 1.0)}));
    EXPECT_EQ(background.startPoint, UnitPoint::topLeading);
    EXPECT_EQ(background.endPoint, UnitPoint::bottomTrailing);

    const auto texts = nodesOf(layout, DrawnNode::Type::text);
    const auto circles = nodesOf(layout, DrawnNode::Type::circle);
    ASSERT_EQ(texts.size(), 2u);
    ASSERT_EQ(circles.size(), 1u);
    const auto& title = texts[0];
    const auto& dot = circles[0];
    const auto& content = texts[1];

    EXPECT_EQ(*title.text, "Active Agents");
    EXPECT_EQ(title.font, Font::system(13, Font::Weight::semibold));
    EXPECT_EQ(title.style, ShapeStyle(HierarchicalShapeStyle::primary));
    EXPECT_DOUBLE_EQ(title.frame.x, 14);
    EXPECT_DOUBLE_EQ(title.frame.y, 14);

    EXPECT_EQ(dot.color, Color::green);
    EXPECT_DOUBLE_EQ(dot.frame.width, 7);
    EXPECT_DOUBLE_EQ(dot.frame.height, 7);
    EXPECT_DOUBLE_EQ(trailingOf(dot.frame), size.width - 14);
    EXPECT_NEAR(centreOf(dot.frame).y, centreOf(title.frame).y, 0.01);

    // Content sits right under the header, the free height goes below it.
    EXPECT_EQ(*content.text, "content");
    EXPECT_DOUBLE_EQ(content.frame.x, 14);
    // The content starts 10 below the title. Any free height in the widget falls under the
    // content, not above it.
    EXPECT_NEAR(content.frame.y, bottomOf(title.frame) + 10, 0.01);

    ASSERT_TRUE(layout.widgetURL.has_value());
    EXPECT_EQ(*layout.widgetURL, logsDeepLink());
    // 3 points above the bottom edge is below the content, so the tap falls through to the widget
    // link.
    EXPECT_EQ(tapAt(layout, {size.width / 2, size.height - 3}), "tarnix://logs");
  }
}

// An empty title still yields a text node, and the dot stays at the trailing inset, 364 − 14 = 350
// in medium. The content follows whichever of the title or dot ends lower, since an empty title
// may be shorter than the dot.
TEST(WidgetContainer, EmptyTitleKeepsDotTrailingAndContentUnderHeader) {
  const auto layout = layOut(probe(), WidgetFamily::systemMedium, "");
  const auto texts = nodesOf(layout, DrawnNode::Type::text);
  const auto dot = nodesOf(layout, DrawnNode::Type::circle).at(0);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(*texts[0].text, "");
  EXPECT_DOUBLE_EQ(trailingOf(dot.frame), 364 - 14);
  const double headerBottom = std::max(bottomOf(texts[0].frame), bottomOf(dot.frame));
  EXPECT_NEAR(texts[1].frame.y, headerBottom + 10, 0.01);
}

// On the 170-wide small widget the title wraps to several lines without being truncated. The dot
// stays at 170 − 14 = 156, and the title ends at or before the dot's leading edge.
TEST(WidgetContainer, LongTitleWrapsInsteadOfBeingCut) {
  const std::string longTitle = "A title far too long to fit on one line of a small widget";
  const auto layout = layOut(probe(), WidgetFamily::systemSmall, longTitle);
  const auto title = nodesOf(layout, DrawnNode::Type::text).at(0);
  EXPECT_EQ(*title.text, longTitle);
  EXPECT_GT(title.lines.size(), 1u);
  EXPECT_FALSE(title.truncated);
  const auto dot = nodesOf(layout, DrawnNode::Type::circle).at(0);
  EXPECT_DOUBLE_EQ(trailingOf(dot.frame), 170 - 14);
  EXPECT_LE(trailingOf(title.frame), dot.frame.x);
}

// Any plain struct with a body taking EnvironmentValues is accepted as content, not only an
// AnyView.
TEST(WidgetContainer, TakesAnyCompositeViewAsContent) {
  struct Probe {
    AnyView body(const EnvironmentValues&) const { return probe(); }
  };
  const auto layout = layOut(Probe{}, WidgetFamily::systemSmall);
  EXPECT_EQ(contentStrings(layout), std::vector<std::string>{"content"});
}

}  // namespace
}  // namespace tarnix
