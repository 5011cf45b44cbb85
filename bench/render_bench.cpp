// Drawing speed: a large widget laid out and drawn after start-up (fonts warm), and the PNG
// encoding of what it drew. The view tree is the shape of a real list widget: a header, five
// link rows with a status dot, a title and a two-line caption, the 14-point inset and the
// gradient background.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/foundation/url.hpp"
#include "platform/ui/render.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/widget_layout.hpp"

namespace {

using namespace platform::ui;

AnyView largeWidget() {
  const Color dots[] = {Color::green, Color::red, Color::cyan, Color::yellow, Color::green};
  std::vector<AnyView> rows;
  for (int i = 0; i < 5; ++i) {
    const auto destination = platform::foundation::URL::parse(
        "tarnix://agent/0000ABCD-0000-4000-8000-00000000000" + std::to_string(i));
    rows.push_back(
        Link(*destination,
             VStack(HorizontalAlignment::leading, 3,
                    {HStack(VerticalAlignment::center, 6,
                            {Circle().fill(dots[i]).frame(7, 7, Alignment::center),
                             Text(verbatim,
                                  "Refactor the billing pipeline, step " + std::to_string(i + 1))
                                 .font(Font::system(12, Font::Weight::semibold))
                                 .lineLimit(1)}),
                     Text(verbatim,
                          "Reading the invoices module and writing a migration plan with tests, "
                          "then waiting for a review by the team before it lands on main")
                         .font(Font::system(10, Font::Weight::regular))
                         .foregroundStyle(HierarchicalShapeStyle::secondary)
                         .lineLimit(2)}))
            .foregroundStyle(HierarchicalShapeStyle::primary));
  }
  constexpr auto sRGB = Color::RGBColorSpace::sRGB;
  return VStack(HorizontalAlignment::leading, 10,
                {HStack(VerticalAlignment::center, std::nullopt,
                        {Text(verbatim, "Active agents")
                             .font(Font::system(13, Font::Weight::semibold))
                             .foregroundStyle(HierarchicalShapeStyle::primary),
                         Spacer(), Circle().fill(Color::green).frame(7, 7, Alignment::center)}),
                 VStack(HorizontalAlignment::leading, 8, std::move(rows)), Spacer(0)})
      .padding(14)
      .containerBackground(ContainerBackgroundPlacement::widget, Alignment::center,
                           LinearGradient(Gradient{{Color(sRGB, 0.06, 0.07, 0.07, 1.0),
                                                    Color(sRGB, 0.09, 0.11, 0.12, 1.0)}},
                                          UnitPoint::topLeading, UnitPoint::bottomTrailing))
      .widgetURL(platform::foundation::URL::parse("tarnix://agents"));
}

constexpr Size large{364, 382};

void renderLarge(benchmark::State& state) {
  const AnyView view = largeWidget();
  // The host's measurer, kept from one drawing to the next.
  const SystemTextMeasurer measurer;
  RenderOptions options;  // scale 2
  options.measurer = &measurer;
  // Start-up: the first use loads the fonts.
  benchmark::DoNotOptimize(renderImage(layoutWidget(view, large, {}, measurer), options));
  for (auto _ : state) {
    auto image = renderImage(layoutWidget(view, large, {}, measurer), options);
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(renderLarge)->Name("render/large")->Unit(benchmark::kMillisecond);

void pngLarge(benchmark::State& state) {
  const SystemTextMeasurer measurer;
  RenderOptions options;
  options.measurer = &measurer;
  const auto image = renderImage(layoutWidget(largeWidget(), large, {}, measurer), options);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto png = encodePNG(image);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(pngLarge)->Name("png/large")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
