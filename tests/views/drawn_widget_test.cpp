// The widgets as drawn: colours read back from the rendered pixels, as the host shows them.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "platform/ui/colors.hpp"
#include "platform/ui/render.hpp"
#include "views/active_agents_widget_view.hpp"
#include "views/needs_attention_widget_view.hpp"
#include "views/today_stats_widget_view.hpp"

namespace tarnix {
namespace {

using namespace fixtures;
using namespace platform::ui;

// Renders at two pixels a point; at() scales point coordinates by the same factor.
constexpr double scale = 2;

/// A decoded PNG, straight (not premultiplied) RGBA, 8 bits a channel.
struct Pixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  // Coordinates are truncated to whole pixels; at scale 2, point (10.7, 3.2) reads pixel (21, 6),
  // at byte offset (6 × width + 21) × 4.
  Color::RGBA at(Point point) const {
    const auto x = static_cast<std::uint32_t>(point.x * scale);
    const auto y = static_cast<std::uint32_t>(point.y * scale);
    const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
  }
};

// Uses libpng's simplified reading API. On a bad header it records a failure and returns an empty
// image instead of aborting the test.
Pixels decode(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Pixels pixels;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    ADD_FAILURE() << "not a PNG: " << image.message;
    return pixels;
  }
  // The format must be set before PNG_IMAGE_SIZE, which sizes the buffer from it, so each pixel
  // takes four bytes.
  image.format = PNG_FORMAT_RGBA;
  pixels.width = image.width;
  pixels.height = image.height;
  pixels.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) {
    ADD_FAILURE() << "PNG not decoded: " << image.message;
  }
  return pixels;
}

struct Drawn {
  WidgetLayout layout;
  Pixels pixels;
};

// The layout is kept beside its pixels so tests can find a node's frame and read that spot of the
// same rendering.
Drawn draw(const WidgetLayout& layout) {
  RenderOptions options;
  options.scale = scale;
  options.measurer = &systemMeasurer();
  return {layout, decode(renderPNG(layout, options))};
}

void expectColour(const Color::RGBA& drawn, const Color::RGBA& expected) {
  // A dot's centre is fully covered, so only rounding to 8 bits stands between the two.
  constexpr double tolerance = 1.5 / 255;
  EXPECT_NEAR(drawn.red, expected.red, tolerance);
  EXPECT_NEAR(drawn.green, expected.green, tolerance);
  EXPECT_NEAR(drawn.blue, expected.blue, tolerance);
  EXPECT_NEAR(drawn.opacity, 1.0, tolerance);
}

// Built once and returned by reference, so the address comparison in the trace label can tell the
// busy case from the empty one.
const TarnixWidgetSnapshot& busySnapshot() {
  static const auto value = snapshot(
      {agent("Review pull request", "Needs review", "Waiting for you"), agent("Summarise", "Done")},
      {item("Calendar access missing", "Grant it in Settings")},
      TarnixWidgetTodayStats(12, 4, 7, 1, 2));
  return value;
}

struct Widget {
  std::string name;
  std::function<WidgetLayout(const TarnixWidgetSnapshot&, WidgetFamily, ColorScheme)> layOut;
};

// Like the fixtures' layOut, but the environment also carries the colour scheme, so the same
// content can be laid out dark and light.
template <class View>
WidgetLayout layOutIn(View view, std::string title, URL link, WidgetFamily family,
                      ColorScheme scheme) {
  const TarnixWidgetContainer container(std::move(title), std::move(link), std::move(view));
  const auto environment =
      EnvironmentValues().withColorScheme(scheme).with<platform::widgetkit::WidgetFamilyKey>(
          family);
  return layoutWidget(AnyView(container), platform::widgetkit::sizeOf(family), environment,
                      systemMeasurer());
}

// The agents and today widgets both open the agents link, while the attention widget opens the
// logs link.
const Widget widgets[] = {
    {"agents",
     [](const TarnixWidgetSnapshot& s, WidgetFamily f, ColorScheme c) {
       return layOutIn(TarnixActiveAgentsWidgetView(s), "Active Agents", agentsDeepLink(), f, c);
     }},
    {"today",
     [](const TarnixWidgetSnapshot& s, WidgetFamily f, ColorScheme c) {
       return layOutIn(TarnixTodayStatsWidgetView(s.todayStats()), "Today", agentsDeepLink(), f, c);
     }},
    {"attention",
     [](const TarnixWidgetSnapshot& s, WidgetFamily f, ColorScheme c) {
       return layOutIn(TarnixNeedsAttentionWidgetView(s), "Review Items", logsDeepLink(), f, c);
     }},
};

// The background is the same dark gradient in every appearance, so what stands on it is always
// drawn as in the dark one: the light rendering is the dark rendering, pixel for pixel, and the
// header dot is the dark green.
TEST(DrawnWidget, EveryAppearanceDrawsTheDarkOne) {
  for (const auto& widget : widgets) {
    for (const auto family : allFamilies) {
      for (const auto* state : {&busySnapshot(), &TarnixWidgetSnapshot::empty()}) {
        SCOPED_TRACE(widget.name + " " + familyLabel(family) +
                     (state == &busySnapshot() ? " busy" : " empty"));
        const auto dark = draw(widget.layOut(*state, family, ColorScheme::dark));
        const auto light = draw(widget.layOut(*state, family, ColorScheme::light));
        // The whole RGBA buffers must match byte for byte, which also requires equal sizes.
        EXPECT_TRUE(light.pixels.rgba == dark.pixels.rgba);
        // The first circle is the header dot; at(0) throws if no circle was drawn.
        const auto dot = nodesOf(light.layout, DrawnNode::Type::circle).at(0);
        expectColour(light.pixels.at(centreOf(dot.frame)),
                     resolvedColor(Color::green, ColorScheme::dark));
      }
    }
  }
}

TEST(DrawnWidget, StatusDotIsDrawnInTheStatusColour) {
  const auto drawn =
      draw(widgets[0].layOut(busySnapshot(), WidgetFamily::systemMedium, ColorScheme::dark));
  const auto dots = contentCircles(drawn.layout);
  ASSERT_EQ(dots.size(), 2u);
  // In the busy snapshot, the first agent is "Needs review", so red, and the second is "Done", so
  // green.
  expectColour(drawn.pixels.at(centreOf(dots[0].frame)),
               resolvedColor(Color::red, ColorScheme::dark));
  expectColour(drawn.pixels.at(centreOf(dots[1].frame)),
               resolvedColor(Color::green, ColorScheme::dark));
}

}  // namespace
}  // namespace tarnix
