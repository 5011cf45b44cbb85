// Drawing, read back from the pixels: the background gradient along the diagonal, a circle's
// colour, the clipped corners; and the PNG and SVG outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/render.hpp"
#include "ui_fixtures.hpp"

namespace platform::ui {
namespace {

constexpr auto sRGB = Color::RGBColorSpace::sRGB;
const Color first(sRGB, 0.06, 0.07, 0.07);
const Color last(sRGB, 0.40, 0.20, 0.90);

AnyView widget(AnyView content) {
  return content.padding(14).containerBackground(
      ContainerBackgroundPlacement::widget, Alignment::center,
      LinearGradient(Gradient{{first, last}}, UnitPoint::topLeading, UnitPoint::bottomTrailing));
}

RenderedImage draw(const AnyView& view, Size size, ColorScheme scheme = ColorScheme::dark) {
  return renderImage(layoutWidget(view, size, EnvironmentValues().withColorScheme(scheme)), {});
}

TEST(Drawing, GradientRunsCornerToCorner) {
  // A wide widget: the gradient line goes from the top-left to the bottom-right corner, so
  // (x, y) is at t = (x W + y H) / (W^2 + H^2) along it.
  const Size size{364, 170};
  const auto image = draw(widget(EmptyView()), size);
  ASSERT_EQ(image.width(), 728);
  ASSERT_EQ(image.height(), 340);
  struct Case {
    double x, y;
  };
  for (const auto& at : {Case{30, 30}, Case{182, 85}, Case{334, 140}, Case{300, 20}}) {
    const double t = (at.x * size.width + at.y * size.height) /
                     (size.width * size.width + size.height * size.height);
    const auto pixel = image.pixel(static_cast<int>(at.x * 2), static_cast<int>(at.y * 2));
    auto expected = [&](double from, double to) { return (from + (to - from) * t) * 255; };
    EXPECT_NEAR(pixel.red, expected(0.06, 0.40), 2) << at.x << "," << at.y;
    EXPECT_NEAR(pixel.green, expected(0.07, 0.20), 2) << at.x << "," << at.y;
    EXPECT_NEAR(pixel.blue, expected(0.07, 0.90), 2) << at.x << "," << at.y;
    EXPECT_EQ(pixel.alpha, 255);
  }
}

TEST(Drawing, CornersAreClippedTransparent) {
  const auto image = draw(widget(EmptyView()), {170, 170});
  for (const auto& [x, y] : {std::pair{0, 0}, {339, 0}, {0, 339}, {339, 339}, {4, 4}}) {
    EXPECT_EQ(image.pixel(x, y).alpha, 0) << x << "," << y;
  }
  // Inside the rounding, and along the edges away from the corners, the widget is opaque.
  for (const auto& [x, y] : {std::pair{30, 30}, {170, 0}, {0, 170}, {339, 170}}) {
    EXPECT_EQ(image.pixel(x, y).alpha, 255) << x << "," << y;
  }
}

TEST(Drawing, CircleIsFilledWithItsNamedColour) {
  struct Case {
    Color color;
    ColorScheme scheme;
    int red, green, blue;
  };
  const Case cases[] = {
      {Color::green, ColorScheme::dark, 48, 209, 88},
      {Color::green, ColorScheme::light, 52, 199, 89},
      {Color::red, ColorScheme::dark, 255, 69, 58},
      {Color::yellow, ColorScheme::light, 255, 204, 0},
  };
  for (const auto& c : cases) {
    // The dot centred in a 170-point widget: its centre is the image's centre.
    const auto image =
        draw(widget(Circle().fill(c.color).frame(7, 7, Alignment::center)), {170, 170}, c.scheme);
    const auto centre = image.pixel(170, 170);
    EXPECT_EQ((std::vector<int>{centre.red, centre.green, centre.blue, centre.alpha}),
              (std::vector<int>{c.red, c.green, c.blue, 255}));
    // Antialiased: the rim blends with the background; outside it is background.
    const auto rim = image.pixel(170 + 7, 170);
    EXPECT_LT(rim.green, c.green);
    const auto outside = image.pixel(170 + 10, 170);
    const auto background = draw(widget(EmptyView()), {170, 170}, c.scheme).pixel(170 + 10, 170);
    EXPECT_EQ((std::vector<int>{outside.red, outside.green, outside.blue}),
              (std::vector<int>{background.red, background.green, background.blue}));
  }
}

TEST(Drawing, TextIsDrawnInItsStyle) {
  const auto image =
      draw(widget(testing::T("MMMM").font(Font::system(20, Font::Weight::bold))), {170, 170});
  // Somewhere across the middle of the text there is a pixel of (nearly) white ink.
  int brightest = 0;
  for (int x = 100; x < 240; ++x) brightest = std::max(brightest, image.pixel(x, 170).green);
  EXPECT_GT(brightest, 240);
}

// The ink of a text lies inside the frame layout gave it and fills its width: drawing uses the
// lines as measured, the cut one with its ellipsis.
TEST(Drawing, TextInkStaysInItsFrame) {
  const Color black(sRGB, 0, 0, 0);
  for (const auto& view :
       {testing::T("MMMM MMMM MMMM MMMM").lineLimit(1), testing::T("MMMM MMMM MMMM MMMM")}) {
    const auto layout = layoutWidget(
        VStack(HorizontalAlignment::leading, 0, {view.font(Font::system(20, Font::Weight::bold))})
            .padding(14)
            .containerBackground(ContainerBackgroundPlacement::widget, Alignment::center,
                                 LinearGradient(Gradient{{black, black}}, UnitPoint::topLeading,
                                                UnitPoint::bottomTrailing)),
        {170, 170}, {});
    const auto texts = testing::nodesOf(layout, DrawnNode::Type::text);
    ASSERT_EQ(texts.size(), 1u);
    const Rect frame = texts[0]->frame;
    const auto image = renderImage(layout, {});
    double left = 1e9, right = -1, top = 1e9, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y).green < 128) continue;
        left = std::min(left, x / 2.0);
        right = std::max(right, (x + 1) / 2.0);
        top = std::min(top, y / 2.0);
        bottom = std::max(bottom, (y + 1) / 2.0);
      }
    }
    EXPECT_GE(left, frame.x - 0.5);
    EXPECT_LE(right, frame.x + frame.width + 0.5);
    EXPECT_GE(top, frame.y);
    EXPECT_LE(bottom, frame.y + frame.height);
    EXPECT_GT(right - left, 0.9 * frame.width);
    // Each drawn line has ink: the last one is not empty or shifted away.
    EXPECT_GT(bottom - top, (static_cast<double>(texts[0]->lines.size()) - 0.5) * 14);
  }
}

// Right-to-left and mixed texts are drawn where layout places them: each line's ink lies in its
// own line of the frame, a right-to-left line against the frame's right edge, and the widest
// line fills the frame, the cut ones included (not an ellipsis alone).
TEST(Drawing, RightToLeftLinesAreDrawnInsideTheirFrames) {
  const std::string hebrew =
      "שלום עולם זהו טקסט ארוך בעברית שצריך לעבור שורה כמה פעמים בתוך הווידג'ט הקטן";
  const std::string arabic =
      "مرحبا بالعالم هذا نص طويل باللغة العربية يجب أن يلتف عدة مرات داخل الأداة الصغيرة";
  const struct {
    const char* name;
    std::string text;
    std::optional<int> limit;
    bool rightToLeft;
  } cases[] = {
      {"a short Hebrew title", "שלום עולם", 1, true},
      {"Hebrew that wraps", hebrew, std::nullopt, true},
      {"Hebrew cut to one line", hebrew, 1, true},
      {"Arabic cut to two lines", arabic, 2, true},
      {"Hebrew words in an English paragraph",
       "Build 42 נכשל אתמול בלילה after 3 retries and a long wait", 2, false},
  };
  const Color black(sRGB, 0, 0, 0);
  const SystemTextMeasurer measurer;
  RenderOptions options;
  options.measurer = &measurer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto layout = layoutWidget(
        VStack(
            HorizontalAlignment::leading, 0,
            {testing::T(c.text).font(Font::system(12, Font::Weight::semibold)).lineLimit(c.limit)})
            .padding(14)
            .containerBackground(ContainerBackgroundPlacement::widget, Alignment::center,
                                 LinearGradient(Gradient{{black, black}}, UnitPoint::topLeading,
                                                UnitPoint::bottomTrailing)),
        {170, 170}, {}, measurer);
    const auto texts = testing::nodesOf(layout, DrawnNode::Type::text);
    ASSERT_EQ(texts.size(), 1u);
    const DrawnNode& text = *texts[0];
    ASSERT_FALSE(text.lines.empty());
    const auto image = renderImage(layout, options);
    double widest = 0;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
      SCOPED_TRACE(text.lines[i]);
      EXPECT_EQ(text.directions[i] == TextDirection::rightToLeft, c.rightToLeft);
      const double top = text.frame.y + static_cast<double>(i) * text.lineHeight;
      double left = 1e9, right = -1;
      for (int y = static_cast<int>(top * 2) + 2;
           y < static_cast<int>((top + text.lineHeight) * 2) - 2; ++y) {
        for (int x = 0; x < image.width(); ++x) {
          if (image.pixel(x, y).green < 128) continue;
          left = std::min(left, x / 2.0);
          right = std::max(right, (x + 1) / 2.0);
        }
      }
      ASSERT_GT(right, left) << "no ink on line " << i;
      EXPECT_GE(left, text.frame.x - 1);
      EXPECT_LE(right, text.frame.x + text.frame.width + 1);
      if (c.rightToLeft) {
        EXPECT_GT(right, text.frame.x + text.frame.width - 2);
      }
      widest = std::max(widest, right - left);
    }
    EXPECT_GT(widest, 0.9 * text.frame.width);
  }
}

// Drawing takes only the lines from the layout: a layout made by another measurer (the
// fixed-advance one of the layout tests) is drawn the same way, each line at its place.
TEST(Drawing, LinesFromAnyMeasurerAreDrawn) {
  const FixedAdvanceTextMeasurer fixed;
  const auto layout = layoutWidget(
      widget(testing::T("MMMM MMMM").font(Font::system(20, Font::Weight::bold)).lineLimit(2)),
      {100, 100}, {}, fixed);
  const auto texts = testing::nodesOf(layout, DrawnNode::Type::text);
  ASSERT_EQ(texts.size(), 1u);
  ASSERT_EQ(texts[0]->lines.size(), 2u);
  const auto image = renderImage(layout, {});
  for (std::size_t i = 0; i < 2; ++i) {
    const double middle = texts[0]->frame.y + (static_cast<double>(i) + 0.5) * texts[0]->lineHeight;
    int brightest = 0;
    for (int x = 0; x < image.width(); ++x) {
      brightest = std::max(brightest, image.pixel(x, static_cast<int>(middle * 2)).green);
    }
    EXPECT_GT(brightest, 200) << "line " << i;
  }
}

TEST(Drawing, ScaleSetsThePixelSize) {
  const auto layout = layoutWidget(widget(EmptyView()), {364, 382}, {});
  const auto image = renderImage(layout, {3, 22});
  EXPECT_EQ(image.width(), 1092);
  EXPECT_EQ(image.height(), 1146);
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

TEST(Drawing, PNGAndSVGOutputs) {
  const auto layout = layoutWidget(widget(testing::T("Agents")), {364, 170}, {});
  const auto png = renderPNG(layout, {});
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(bigEndian(png, 16), 728u);
  EXPECT_EQ(bigEndian(png, 20), 340u);
  EXPECT_EQ(png[24], 8);  // bits per channel
  EXPECT_EQ(png[25], 6);  // RGBA
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");

  const auto svg = renderSVG(layout, {});
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("width=\"728"), std::string::npos);
  EXPECT_NE(svg.find("linearGradient"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

}  // namespace
}  // namespace platform::ui
