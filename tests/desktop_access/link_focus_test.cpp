// The keys of a focused widget: Tab and Shift+Tab through the links and the widget itself,
// Enter or Space to open, the focus kept across a redraw; and the ring as drawn.
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../views/fixtures.hpp"
#include "host/desktop/link_focus.hpp"
#include "platform/ui/colors.hpp"
#include "views/needs_attention_widget_view.hpp"

namespace host::desktop {
namespace {

const std::vector<FocusableLink> links = {
    {{14, 40, 336, 20}, "tarnix://agent/A"},
    {{14, 68, 336, 20}, "tarnix://agent/B"},
    {{14, 96, 336, 20}, "tarnix://logs"},
};
const std::optional<std::string> widgetURL = "tarnix://agents";

TEST(LinkFocus, KeysMoveThroughTheLinksAndTheWidgetAndOpen) {
  using K = FocusKey;
  const struct {
    LinkFocus from;
    FocusKey key;
    LinkFocus to;
    std::optional<std::string> open;
    bool handled;
  } cases[] = {
      {std::nullopt, K::tab, 0, std::nullopt, true},
      {0, K::tab, 1, std::nullopt, true},
      {2, K::tab, std::nullopt, std::nullopt, true},  // past the last: the widget as a whole
      {std::nullopt, K::shiftTab, 2, std::nullopt, true},
      {1, K::shiftTab, 0, std::nullopt, true},
      {0, K::shiftTab, std::nullopt, std::nullopt, true},
      {1, K::activate, 1, "tarnix://agent/B", true},
      {std::nullopt, K::activate, std::nullopt, "tarnix://agents", true},  // as a tap outside rows
      {7, K::tab, 0, std::nullopt, true},  // a focus past the list counts as none
      {1, K::other, 1, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "from " << c.from.value_or(99) << " key " << static_cast<int>(c.key));
    const auto outcome = pressKey(links, c.from, c.key, widgetURL);
    EXPECT_EQ(outcome.focus, c.to);
    EXPECT_EQ(outcome.open, c.open);
    EXPECT_EQ(outcome.handled, c.handled);
  }
}

TEST(LinkFocus, TabTwiceThenEnterOpensTheSecondLink) {
  LinkFocus focus;
  for (int i = 0; i < 2; ++i) focus = pressKey(links, focus, FocusKey::tab, widgetURL).focus;
  EXPECT_EQ(pressKey(links, focus, FocusKey::activate, widgetURL).open, "tarnix://agent/B");
}

TEST(LinkFocus, AWidgetWithoutLinksLetsTabPassAndOpensItsOwnURL) {
  EXPECT_FALSE(pressKey({}, std::nullopt, FocusKey::tab, widgetURL).handled);
  EXPECT_FALSE(pressKey({}, std::nullopt, FocusKey::shiftTab, widgetURL).handled);
  EXPECT_EQ(pressKey({}, std::nullopt, FocusKey::activate, widgetURL).open, widgetURL);
  EXPECT_EQ(pressKey({}, std::nullopt, FocusKey::activate, std::nullopt).open, std::nullopt);
}

TEST(LinkFocus, TheFocusFollowsItsURLAcrossARedraw) {
  const std::vector<FocusableLink> reordered = {links[2], links[1], links[0]};
  const std::vector<FocusableLink> twice = {links[0], links[0], links[1]};
  EXPECT_EQ(refocus(links, 0, reordered), 2u);
  EXPECT_EQ(refocus(links, 2, {links[0]}), std::nullopt);  // its row is gone
  EXPECT_EQ(refocus(links, std::nullopt, links), std::nullopt);
  // Two rows to the same URL: the second keeps the focus where it was.
  EXPECT_EQ(refocus(twice, 1, twice), 1u);
  EXPECT_EQ(refocus(twice, 1, {links[0]}), 0u);
}

TEST(LinkFocus, LinksInReadingOrderFromTheDrawnWidget) {
  using namespace tarnix::fixtures;
  const auto items = std::vector{item("First", std::nullopt, url("https://example.com/1")),
                                 item("Second"), item("Third")};
  const auto layout = layOut(tarnix::TarnixNeedsAttentionWidgetView(snapshot({}, items)),
                             WidgetFamily::systemMedium);
  const auto found = focusableLinks(layout);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].url, "https://example.com/1");
  EXPECT_EQ(found[1].url, "tarnix://logs");
  EXPECT_LT(found[0].frame.y, found[1].frame.y);
  EXPECT_LT(found[1].frame.y, found[2].frame.y);
}

TEST(LinkFocus, TheRingIsDrawnAroundTheLinkAtTheScale) {
  constexpr double scale = 2;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 728, 340);
  cairo_t* cr = cairo_create(surface);
  drawFocusRing(cr, links[1], platform::ui::ColorScheme::dark, scale);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const auto* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Alpha and the three channels of the premultiplied pixel at (x, y) in points.
  auto pixel = [&](double x, double y) {
    const auto* p = data + static_cast<int>(y * scale) * stride + static_cast<int>(x * scale) * 4;
    const std::uint32_t v = *reinterpret_cast<const std::uint32_t*>(p);
    return std::vector<int>{int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
  };
  const auto accent = platform::ui::resolvedColor(platform::ui::Color::accentColor,
                                                  platform::ui::ColorScheme::dark);
  // On the ring, 3 points above the link's top edge, half-way along: the accent colour.
  const auto on = pixel(182, 68 - 3);
  EXPECT_EQ(on[0], 255);
  EXPECT_NEAR(on[1], accent.red * 255, 2);
  EXPECT_NEAR(on[2], accent.green * 255, 2);
  EXPECT_NEAR(on[3], accent.blue * 255, 2);
  // Inside the link and well outside the ring: nothing drawn.
  EXPECT_EQ(pixel(182, 78)[0], 0);
  EXPECT_EQ(pixel(182, 60)[0], 0);
  EXPECT_EQ(pixel(182, 96)[0], 0);
  cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace host::desktop
