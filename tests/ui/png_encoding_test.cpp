// PNG output read back by libpng: the image is compressed in two bands on two threads, and the
// bands must join into one stream that decodes to exactly the drawn pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "platform/ui/render.hpp"
#include "ui_fixtures.hpp"

namespace platform::ui {
namespace {

constexpr auto sRGB = Color::RGBColorSpace::sRGB;

// Dots of several colours over a gradient: detail in every band, and no text, so that the
// threads seen by the race checker are the encoder's own.
AnyView widget() {
  std::vector<AnyView> rows;
  for (int i = 0; i < 5; ++i) {
    std::vector<AnyView> dots;
    for (int j = 0; j < 12; ++j) {
      dots.push_back(Circle().fill((i + j) % 3 ? Color::red : Color::cyan).frame(7 + j, 7 + j));
    }
    rows.push_back(HStack(VerticalAlignment::center, 6, std::move(dots)));
  }
  return VStack(HorizontalAlignment::leading, 8, std::move(rows))
      .padding(14)
      .containerBackground(
          ContainerBackgroundPlacement::widget, Alignment::center,
          LinearGradient(Gradient{{Color(sRGB, 0.06, 0.07, 0.07), Color(sRGB, 0.40, 0.20, 0.90)}},
                         UnitPoint::topLeading, UnitPoint::bottomTrailing));
}

// Every pixel of the PNG against the drawn image; answers how many differ.
int differingPixels(const RenderedImage& image, const std::string& png) {
  png_image decoded{};
  decoded.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&decoded, png.data(), png.size()))
      << decoded.message;
  decoded.format = PNG_FORMAT_RGBA;
  EXPECT_EQ(static_cast<int>(decoded.width), image.width());
  EXPECT_EQ(static_cast<int>(decoded.height), image.height());
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(decoded));
  EXPECT_TRUE(png_image_finish_read(&decoded, nullptr, pixels.data(), 0, nullptr))
      << decoded.message;
  int differing = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const auto expected = image.pixel(x, y);
      const png_byte* p = &pixels[(static_cast<std::size_t>(y) * image.width() + x) * 4];
      differing += p[0] != expected.red || p[1] != expected.green || p[2] != expected.blue ||
                   p[3] != expected.alpha;
    }
  }
  return differing;
}

TEST(PngEncoderConcurrency, BandsJoinIntoOneImageOfTheDrawnPixels) {
  // Tall enough to be split into bands, and small enough to be written as one.
  for (const Size size : {Size{364, 382}, Size{170, 20}}) {
    const auto image = renderImage(layoutWidget(widget(), size, {}), {});
    const auto png = encodePNG(image);
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(differingPixels(image, png), 0) << size.width << " x " << size.height;
  }
}

}  // namespace
}  // namespace platform::ui
