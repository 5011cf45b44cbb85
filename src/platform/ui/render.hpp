// Drawing a laid-out widget: into an image, as PNG bytes, or as SVG text. The host clips the
// widget to a rounded rectangle (transparent corners) and adds no margins of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/text_measurer.hpp"
#include "platform/ui/widget_layout.hpp"

// Only the renderer includes cairo; a host that draws into its own context passes it through.
using cairo_t = struct _cairo;

namespace platform::ui {

struct RenderOptions {
  double scale = 2;          ///< pixels per point
  double cornerRadius = 22;  ///< of the widget's clip, in points
  /// Shapes the drawn lines, with the cache it measured the layout with; none: a measurer is
  /// made for this one drawing. Lines are drawn the same whichever measurer made the layout.
  const SystemTextMeasurer* measurer = nullptr;
};

/// A drawn widget: premultiplied 32-bit ARGB pixels in native byte order, row by row.
class RenderedImage {
 public:
  int width() const;
  int height() const;
  int stride() const;  ///< bytes per row
  const std::uint8_t* data() const;
  /// The pixel at (x, y) as straight (not premultiplied) red, green, blue, alpha, 0 to 255.
  struct Pixel {
    int red, green, blue, alpha;
  };
  Pixel pixel(int x, int y) const;

  struct Surface;
  explicit RenderedImage(std::shared_ptr<Surface> surface) : surface_(std::move(surface)) {}

 private:
  std::shared_ptr<Surface> surface_;
};

/// Draws `layout` at `options.scale` pixels per point.
RenderedImage renderImage(const WidgetLayout& layout, const RenderOptions& options);
/// PNG bytes of an image: 8-bit RGBA, fast zlib level and no row filter.
std::string encodePNG(const RenderedImage& image);

/// Draws `layout` into a context that a host window owns, at `options.scale` pixels per point
/// from the context's current origin, clipped to the widget's rounded rectangle: the pixels
/// equal those of `renderImage`, up to antialiasing of the clipped edge.
void drawWidget(cairo_t* cr, const WidgetLayout& layout, const RenderOptions& options);

std::string renderPNG(const WidgetLayout& layout, const RenderOptions& options);
/// SVG text of the widget, sized in pixels at `options.scale`.
std::string renderSVG(const WidgetLayout& layout, const RenderOptions& options);

}  // namespace platform::ui
