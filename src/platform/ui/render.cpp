// Drawing with cairo: the background gradient, texts through pango, circles; the widget clipped
// to its rounded rectangle. SVG is written through cairo's surface, PNG by png.cpp.
#include "platform/ui/render.hpp"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/ui/colors.hpp"
#include "platform/ui/straight_alpha.hpp"
#include "platform/ui/text_shaper.hpp"

namespace platform::ui {

// Owns one cairo surface and destroys it with itself; copying is deleted so the surface is
// destroyed exactly once. renderImage hands it to RenderedImage through a shared_ptr, so copies of
// an image share the same pixels.
struct RenderedImage::Surface {
  explicit Surface(cairo_surface_t* s) : surface(s) {}
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  ~Surface() { cairo_surface_destroy(surface); }
  cairo_surface_t* surface;
};

// Width, height, stride and data read the surface with cairo's image-surface getters, which holds
// because renderImage always creates an image surface.
int RenderedImage::width() const {
  return cairo_image_surface_get_width(surface_->surface);
}
int RenderedImage::height() const {
  return cairo_image_surface_get_height(surface_->surface);
}
int RenderedImage::stride() const {
  return cairo_image_surface_get_stride(surface_->surface);
}
// Rows are premultiplied native-endian ARGB32 as cairo stores them, `stride()` bytes apart;
// pixel() and the PNG encoder turn them into straight alpha.
const std::uint8_t* RenderedImage::data() const {
  return cairo_image_surface_get_data(surface_->surface);
}

namespace {

void setSource(cairo_t* cr, const Color& color, ColorScheme scheme) {
  const auto value = resolvedColor(color, scheme);
  cairo_set_source_rgba(cr, value.red, value.green, value.blue, value.opacity);
}

// The radius is clamped to between zero and half the shorter side: 100 by 40 with radius 30 draws
// ends of radius 20. Four quarter arcs run clockwise from the top-right corner, and cairo joins
// them with the straight edges.
void roundedRectangle(cairo_t* cr, double width, double height, double radius) {
  radius = std::max(0.0, std::min(radius, std::min(width, height) / 2));
  const double quarter = std::numbers::pi / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, width - radius, radius, radius, -quarter, 0);
  cairo_arc(cr, width - radius, height - radius, radius, 0, quarter);
  cairo_arc(cr, radius, height - radius, radius, quarter, 2 * quarter);
  cairo_arc(cr, radius, radius, radius, 2 * quarter, 3 * quarter);
  cairo_close_path(cr);
}

// No colours draws nothing, one colour is a flat fill, and two or more make a linear gradient.
void drawBackground(cairo_t* cr, const DrawnNode& node, ColorScheme scheme) {
  const auto& colors = node.gradientColors;
  if (colors.empty()) return;
  const Rect& f = node.frame;
  cairo_rectangle(cr, f.x, f.y, f.width, f.height);
  if (colors.size() == 1) {
    setSource(cr, colors.front(), scheme);
    cairo_fill(cr);
    return;
  }
  // Unit points map to the node's own rectangle, so the line runs corner to corner.
  cairo_pattern_t* pattern = cairo_pattern_create_linear(
      f.x + node.startPoint.x * f.width, f.y + node.startPoint.y * f.height,
      f.x + node.endPoint.x * f.width, f.y + node.endPoint.y * f.height);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const auto value = resolvedColor(colors[i], scheme);
    // Stops are spread evenly: three colours sit at 0, 0.5 and 1. Here there are at least two
    // colours, so the divisor is never zero.
    cairo_pattern_add_color_stop_rgba(pattern, static_cast<double>(i) / double(colors.size() - 1),
                                      value.red, value.green, value.blue, value.opacity);
  }
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  // Destroying the pattern after cairo_set_source is fine because the context keeps its own
  // reference.
  cairo_pattern_destroy(pattern);
}

// Each line is shaped on its own in its paragraph's direction, so that it reads in visual order
// inside its frame; a right-to-left line keeps to the frame's right edge.
void drawText(cairo_t* cr, const DrawnNode& node, detail::TextShaper& shaper) {
  if (node.lines.empty()) return;
  setSource(cr, colorOfStyle(node.style), node.colorScheme);
  // Line i's baseline sits at frame.y + i × lineHeight + ascent.
  const double ascent = shaper.metrics(node.font).ascent;
  for (std::size_t i = 0; i < node.lines.size(); ++i) {
    std::string line = node.lines[i];
    if (line.empty()) continue;
    // Lines that are not valid UTF-8 are repaired with GLib before pango shapes them.
    if (!g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr)) {
      gchar* valid = g_utf8_make_valid(line.data(), static_cast<gssize>(line.size()));
      line = valid;
      g_free(valid);
    }
    // Lines without a matching direction are drawn left to right.
    const auto direction =
        i < node.directions.size() ? node.directions[i] : TextDirection::leftToRight;
    const auto shaped = shaper.shape(line, node.font, direction);
    const double x = direction == TextDirection::rightToLeft
                         ? node.frame.x + node.frame.width - shaped->width
                         : node.frame.x;
    cairo_move_to(cr, x, node.frame.y + static_cast<double>(i) * node.lineHeight + ascent);
    pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(shaped->layout, 0));
  }
}

// The circle is inscribed in the frame: centred, with a diameter equal to the shorter side. A zero
// or negative size draws nothing, and new_path drops any leftover path.
void drawCircle(cairo_t* cr, const DrawnNode& node) {
  const Rect& f = node.frame;
  const double radius = std::min(f.width, f.height) / 2;
  if (radius <= 0) return;
  cairo_new_path(cr);
  cairo_arc(cr, f.x + f.width / 2, f.y + f.height / 2, radius, 0, 2 * std::numbers::pi);
  setSource(cr, node.color, node.colorScheme);
  cairo_fill(cr);
}

// A gradient of opaque colours over a pixel-aligned rectangle of an image, written straight into
// its pixels: the colour along the gradient line comes from a table, each pixel sampled at its
// centre as cairo does. Anything else is left to cairo.
bool fillGradientPixels(cairo_surface_t* surface, const DrawnNode& node, ColorScheme scheme,
                        double scale) {
  const auto& colors = node.gradientColors;
  // False means cairo draws instead. That happens for vector output (no surface), fewer than two
  // colours, any translucent stop, edges off pixel boundaries, or a zero-length gradient line.
  // True with an empty clipped rectangle means there was nothing to draw.
  if (surface == nullptr || colors.size() < 2) return false;
  std::vector<Color::RGBA> stops;
  for (const auto& color : colors) {
    stops.push_back(resolvedColor(color, scheme));
    // Only opaque stops qualify, because table values are written as they are, and straight colour
    // equals premultiplied only at full alpha.
    if (stops.back().opacity < 1) return false;
  }
  const Rect& f = node.frame;
  const double left = f.x * scale, top = f.y * scale;
  const double right = (f.x + f.width) * scale, bottom = (f.y + f.height) * scale;
  auto aligned = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
  // Edges must land on whole pixels after scaling: x = 10.5 at scale 2 gives 21 and qualifies, but
  // at scale 1 it does not, so cairo antialiases that edge.
  if (!aligned(left) || !aligned(top) || !aligned(right) || !aligned(bottom)) return false;
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int x0 = std::max(0, static_cast<int>(std::lround(left)));
  const int y0 = std::max(0, static_cast<int>(std::lround(top)));
  const int x1 = std::min(width, static_cast<int>(std::lround(right)));
  const int y1 = std::min(height, static_cast<int>(std::lround(bottom)));
  if (x0 >= x1 || y0 >= y1) return true;

  // The gradient line in pixels; t of a point is its projection on the line.
  const double sx = (f.x + node.startPoint.x * f.width) * scale;
  const double sy = (f.y + node.startPoint.y * f.height) * scale;
  const double dx = (f.x + node.endPoint.x * f.width) * scale - sx;
  const double dy = (f.y + node.endPoint.y * f.height) * scale - sy;
  // A point's t is ((p − s)·d) / |d|², which is 0 at the start point and 1 at the end.
  const double length2 = dx * dx + dy * dy;
  if (length2 <= 0) return false;

  // The table has 4097 entries. Entry i has t = i/4096 × (stops − 1): with three stops, i = 3072
  // gives 1.5, so segment 1 and local 0.5, halfway between stops 1 and 2. The min keeps i = 4096
  // on the last segment with local 1.
  constexpr int steps = 4096;
  std::vector<std::uint32_t> table(steps + 1);
  const auto segments = static_cast<double>(stops.size() - 1);
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps * segments;
    const auto segment = std::min(static_cast<std::size_t>(t), stops.size() - 2);
    const double local = t - static_cast<double>(segment);
    const auto& a = stops[segment];
    const auto& b = stops[segment + 1];
    auto channel = [&](double from, double to) {
      return static_cast<std::uint32_t>(std::lround((from + (to - from) * local) * 255));
    };
    // Each entry is opaque ARGB, with every channel interpolated in 0…1 and rounded to 0…255.
    table[static_cast<std::size_t>(i)] = 0xff000000u | channel(a.red, b.red) << 16 |
                                         channel(a.green, b.green) << 8 | channel(a.blue, b.blue);
  }

  // Flushing before writing and mark_dirty afterwards keep cairo's view of the pixels consistent.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Positions along the line in 16.16 fixed point: one integer add per pixel.
  constexpr double unit = 65536;
  // One pixel to the right changes t by dx / length2; the step is scaled to table entries and to
  // 16.16 fixed point.
  const auto perX = static_cast<std::int64_t>(std::llround(dx / length2 * steps * unit));
  for (int y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    // Each row starts at the centre of its first pixel, (x0 + 0.5, y + 0.5).
    auto at = static_cast<std::int64_t>(
        std::llround(((x0 + 0.5 - sx) * dx + (y + 0.5 - sy) * dy) / length2 * steps * unit));
    for (int x = x0; x < x1; ++x, at += perX) {
      // Adding 32768 before the shift rounds to the nearest entry. The clamp gives points before
      // the start or past the end the end colours, as cairo's default pad extend does.
      const std::int64_t index = std::clamp<std::int64_t>((at + 32768) >> 16, 0, steps);
      row[x] = table[static_cast<std::size_t>(index)];
    }
  }
  cairo_surface_mark_dirty(surface);
  return true;
}

// `image` is the surface when drawing into pixels (then the corners are cleared at the end
// rather than clipping every operation); null for vector output, which is clipped.
void draw(cairo_t* cr, cairo_surface_t* image, const WidgetLayout& layout,
          const RenderOptions& options) {
  // When the options bring no measurer, one is built for this draw; it is used only for its
  // shaper.
  std::unique_ptr<SystemTextMeasurer> own;
  const SystemTextMeasurer* measurer = options.measurer;
  if (measurer == nullptr) {
    own = std::make_unique<SystemTextMeasurer>();
    measurer = own.get();
  }
  // Scaling first lets all geometry below be given in points.
  cairo_scale(cr, options.scale, options.scale);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  // Vector output is clipped to the rounded rectangle up front; pixel output clears the corners at
  // the end instead.
  if (image == nullptr) {
    roundedRectangle(cr, layout.size.width, layout.size.height, options.cornerRadius);
    cairo_clip(cr);
  }
  // Nodes are drawn in layout order, each over the ones before it; link nodes draw nothing.
  for (const auto& node : layout.nodes) {
    switch (node.type) {
      case DrawnNode::Type::background:
        if (!fillGradientPixels(image, node, node.colorScheme, options.scale)) {
          drawBackground(cr, node, node.colorScheme);
        }
        break;
      case DrawnNode::Type::text:
        drawText(cr, node, measurer->shaper());
        break;
      case DrawnNode::Type::circle:
        drawCircle(cr, node);
        break;
      case DrawnNode::Type::link:
        break;
    }
  }
  // An even-odd fill of the full rectangle plus the rounded one covers only the corners, and CLEAR
  // makes them transparent.
  if (image != nullptr) {
    // Everything outside the rounded rectangle becomes transparent, its edge antialiased.
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, layout.size.width, layout.size.height);
    roundedRectangle(cr, layout.size.width, layout.size.height, options.cornerRadius);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
  }
}

// The 1e-9 keeps rounding noise from adding a pixel: 100 points at scale 1.5 gives 150, not 151. A
// size of zero still yields one pixel.
int pixels(double points, double scale) {
  return std::max(1, static_cast<int>(std::ceil(points * scale - 1e-9)));
}

// cairo's write callback appends every piece of SVG to the std::string passed as closure, and it
// never reports failure.
cairo_status_t appendSVG(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Expects x and y inside the image; it un-premultiplies one pixel to straight RGBA.
RenderedImage::Pixel RenderedImage::pixel(int x, int y) const {
  const auto* row = data() + static_cast<std::ptrdiff_t>(y) * stride();
  std::uint32_t argb;
  std::memcpy(&argb, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
  const std::uint32_t alpha = argb >> 24;
  return {detail::straight((argb >> 16) & 0xff, alpha), detail::straight((argb >> 8) & 0xff, alpha),
          detail::straight(argb & 0xff, alpha), static_cast<int>(alpha)};
}

// Passing the surface to draw enables the direct gradient fill and corner clearing. The final
// flush makes data() current for readers.
RenderedImage renderImage(const WidgetLayout& layout, const RenderOptions& options) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels(layout.size.width, options.scale),
                                 pixels(layout.size.height, options.scale));
  auto image = std::make_shared<RenderedImage::Surface>(surface);
  cairo_t* cr = cairo_create(surface);
  draw(cr, surface, layout, options);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return RenderedImage(std::move(image));
}

// Save and restore undo draw's scale, clip and source on the caller's context.
void drawWidget(cairo_t* cr, const WidgetLayout& layout, const RenderOptions& options) {
  cairo_save(cr);
  draw(cr, nullptr, layout, options);
  cairo_restore(cr);
}

std::string renderPNG(const WidgetLayout& layout, const RenderOptions& options) {
  return encodePNG(renderImage(layout, options));
}

// The surface is sized in points times the scale. Destroying the context and then finishing the
// surface pushes all output into `out` before it is returned.
std::string renderSVG(const WidgetLayout& layout, const RenderOptions& options) {
  std::string out;
  cairo_surface_t* surface = cairo_svg_surface_create_for_stream(
      appendSVG, &out, layout.size.width * options.scale, layout.size.height * options.scale);
  cairo_t* cr = cairo_create(surface);
  draw(cr, nullptr, layout, options);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace platform::ui
