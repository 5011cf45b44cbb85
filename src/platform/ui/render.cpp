// Drawing with cairo: the background gradient, texts through pango, circles; the widget clipped
// to its rounded rectangle. PNG is written with zlib directly, SVG through cairo's surface.
#include "platform/ui/render.hpp"

#include <cairo-svg.h>
#include <cairo.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ui/colors.hpp"
#include "platform/ui/pango_fonts.hpp"

namespace platform::ui {

struct RenderedImage::Surface {
  explicit Surface(cairo_surface_t* s) : surface(s) {}
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  ~Surface() { cairo_surface_destroy(surface); }
  cairo_surface_t* surface;
};

int RenderedImage::width() const {
  return cairo_image_surface_get_width(surface_->surface);
}
int RenderedImage::height() const {
  return cairo_image_surface_get_height(surface_->surface);
}
int RenderedImage::stride() const {
  return cairo_image_surface_get_stride(surface_->surface);
}
const std::uint8_t* RenderedImage::data() const {
  return cairo_image_surface_get_data(surface_->surface);
}

namespace {

// Straight colour from a premultiplied channel: (channel * 255 / alpha), by a table of
// reciprocals so a whole image costs no division per pixel.
struct Unpremultiply {
  std::array<std::uint32_t, 256> reciprocal{};
  Unpremultiply() {
    for (int alpha = 1; alpha < 256; ++alpha) {
      reciprocal[static_cast<std::size_t>(alpha)] =
          static_cast<std::uint32_t>((255u << 16) / static_cast<unsigned>(alpha));
    }
  }
  int operator()(std::uint32_t channel, std::uint32_t alpha) const {
    if (alpha == 0) return 0;
    if (alpha == 255) return static_cast<int>(channel);
    const std::uint32_t value = (channel * reciprocal[alpha] + (1u << 15)) >> 16;
    return static_cast<int>(value > 255 ? 255 : value);
  }
};

const Unpremultiply& unpremultiply() {
  static const Unpremultiply table;
  return table;
}

void setSource(cairo_t* cr, const Color& color, ColorScheme scheme) {
  const auto value = resolvedColor(color, scheme);
  cairo_set_source_rgba(cr, value.red, value.green, value.blue, value.opacity);
}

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
    cairo_pattern_add_color_stop_rgba(pattern, static_cast<double>(i) / double(colors.size() - 1),
                                      value.red, value.green, value.blue, value.opacity);
  }
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

void showGlyphs(cairo_t* cr, PangoFont* font, PangoGlyphString* glyphs, double x, double y) {
  cairo_move_to(cr, x, y);
  pango_cairo_show_glyph_string(cr, font, glyphs);
  pango_glyph_string_free(glyphs);
}

// Draws the glyphs the measurement shaped: each line is a byte range of one paragraph's runs.
void drawPreparedLine(cairo_t* cr, const detail::PreparedText::Line& line,
                      const detail::ShapedText& shaped, double x, double baseline) {
  const auto& paragraph = shaped.paragraphs[line.paragraph];
  double runX = 0;
  for (GSList* item = paragraph.line->runs; item != nullptr; item = item->next) {
    const auto* run = static_cast<const PangoGlyphItem*>(item->data);
    const PangoGlyphString* glyphs = run->glyphs;
    PangoFont* font = run->item->analysis.font;
    PangoGlyphString* part = nullptr;
    double partX = 0;
    double glyphX = runX;
    for (int g = 0; g < glyphs->num_glyphs; ++g) {
      const auto cluster = static_cast<std::size_t>(run->item->offset + glyphs->log_clusters[g]);
      const bool shown = cluster >= line.startByte && cluster < line.endByte;
      if (shown) {
        if (part == nullptr) {
          part = pango_glyph_string_new();
          partX = glyphX;
        }
        const int at = part->num_glyphs;
        pango_glyph_string_set_size(part, at + 1);
        part->glyphs[at] = glyphs->glyphs[g];
        part->log_clusters[at] = glyphs->log_clusters[g];
      } else if (part != nullptr) {
        showGlyphs(cr, font, part, x - line.startX + partX, baseline);
        part = nullptr;
      }
      glyphX += detail::points(glyphs->glyphs[g].geometry.width);
    }
    if (part != nullptr) showGlyphs(cr, font, part, x - line.startX + partX, baseline);
    runX = glyphX;
  }
}

void drawText(cairo_t* cr, const DrawnNode& node, ColorScheme scheme) {
  if (node.lines.empty()) return;
  auto& fonts = detail::PangoFonts::forThisThread();
  setSource(cr, colorOfStyle(node.style), scheme);
  if (node.prepared) {
    const auto& prepared = *node.prepared;
    const auto& metrics = fonts.metrics(prepared.font);
    for (std::size_t i = 0; i < prepared.lines.size(); ++i) {
      const auto& line = prepared.lines[i];
      const double baseline =
          node.frame.y + static_cast<double>(i) * node.lineHeight + metrics.ascent;
      drawPreparedLine(cr, line, *prepared.shaped, node.frame.x, baseline);
      if (line.ellipsis) {
        cairo_move_to(cr, node.frame.x + line.width, baseline);
        pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(metrics.ellipsis, 0));
      }
    }
    return;
  }
  // Measured by another measurer: shape each line as it is drawn.
  PangoLayout* layout = fonts.newLayout(node.font);
  for (std::size_t i = 0; i < node.lines.size(); ++i) {
    const auto& line = node.lines[i];
    if (line.empty()) continue;
    pango_layout_set_text(layout, line.data(), static_cast<int>(line.size()));
    cairo_move_to(cr, node.frame.x, node.frame.y + static_cast<double>(i) * node.lineHeight);
    pango_cairo_show_layout(cr, layout);
  }
  g_object_unref(layout);
}

void drawCircle(cairo_t* cr, const DrawnNode& node, ColorScheme scheme) {
  const Rect& f = node.frame;
  const double radius = std::min(f.width, f.height) / 2;
  if (radius <= 0) return;
  cairo_new_path(cr);
  cairo_arc(cr, f.x + f.width / 2, f.y + f.height / 2, radius, 0, 2 * std::numbers::pi);
  setSource(cr, node.color, scheme);
  cairo_fill(cr);
}

// A gradient of opaque colours over a pixel-aligned rectangle of an image, written straight into
// its pixels: the colour along the gradient line comes from a table, each pixel sampled at its
// centre as cairo does. Anything else is left to cairo.
bool fillGradientPixels(cairo_surface_t* surface, const DrawnNode& node, ColorScheme scheme,
                        double scale) {
  const auto& colors = node.gradientColors;
  if (surface == nullptr || colors.size() < 2) return false;
  std::vector<Color::RGBA> stops;
  for (const auto& color : colors) {
    stops.push_back(resolvedColor(color, scheme));
    if (stops.back().opacity < 1) return false;
  }
  const Rect& f = node.frame;
  const double left = f.x * scale, top = f.y * scale;
  const double right = (f.x + f.width) * scale, bottom = (f.y + f.height) * scale;
  auto aligned = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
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
  const double length2 = dx * dx + dy * dy;
  if (length2 <= 0) return false;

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
    table[static_cast<std::size_t>(i)] = 0xff000000u | channel(a.red, b.red) << 16 |
                                         channel(a.green, b.green) << 8 | channel(a.blue, b.blue);
  }

  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Positions along the line in 16.16 fixed point: one integer add per pixel.
  constexpr double unit = 65536;
  const auto perX = static_cast<std::int64_t>(std::llround(dx / length2 * steps * unit));
  for (int y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    auto at = static_cast<std::int64_t>(
        std::llround(((x0 + 0.5 - sx) * dx + (y + 0.5 - sy) * dy) / length2 * steps * unit));
    for (int x = x0; x < x1; ++x, at += perX) {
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
  cairo_scale(cr, options.scale, options.scale);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  if (image == nullptr) {
    roundedRectangle(cr, layout.size.width, layout.size.height, options.cornerRadius);
    cairo_clip(cr);
  }
  for (const auto& node : layout.nodes) {
    switch (node.type) {
      case DrawnNode::Type::background:
        if (!fillGradientPixels(image, node, layout.colorScheme, options.scale)) {
          drawBackground(cr, node, layout.colorScheme);
        }
        break;
      case DrawnNode::Type::text:
        drawText(cr, node, layout.colorScheme);
        break;
      case DrawnNode::Type::circle:
        drawCircle(cr, node, layout.colorScheme);
        break;
      case DrawnNode::Type::link:
        break;
    }
  }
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

int pixels(double points, double scale) {
  return std::max(1, static_cast<int>(std::ceil(points * scale - 1e-9)));
}

// Straight RGBA bytes of one row of premultiplied native ARGB pixels.
void straightRow(const unsigned char* source, int width, unsigned char* target) {
  const auto& straight = unpremultiply();
  for (int x = 0; x < width; ++x, source += 4, target += 4) {
    std::uint32_t argb;
    std::memcpy(&argb, source, 4);
    const std::uint32_t alpha = argb >> 24;
    target[0] = static_cast<unsigned char>(straight((argb >> 16) & 0xff, alpha));
    target[1] = static_cast<unsigned char>(straight((argb >> 8) & 0xff, alpha));
    target[2] = static_cast<unsigned char>(straight(argb & 0xff, alpha));
    target[3] = static_cast<unsigned char>(alpha);
  }
}

// One band of rows of the image as a raw deflate stream: each row its filter byte (none) and
// its RGBA bytes. A band that is not the last ends on a byte boundary without closing the
// stream, so the bands join into one stream; `adler` is the checksum of the band's bytes.
struct DeflatedBand {
  std::string bytes;
  uLong adler = 0;
  uLong length = 0;
  bool ok = false;
};

DeflatedBand deflateBand(const RenderedImage& image, int firstRow, int endRow, bool last) {
  DeflatedBand band;
  band.adler = adler32(0, nullptr, 0);
  z_stream stream{};
  if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return band;
  const auto rowBytes = static_cast<std::size_t>(image.width()) * 4 + 1;
  std::vector<unsigned char> row(rowBytes, 0);
  // Compressed output is gathered in small steps: the bound zlib gives for a band is many times
  // what a widget compresses to, and reserving it would cost more than the compression.
  unsigned char chunk[16384];
  bool ok = true;
  for (int y = firstRow; y < endRow && ok; ++y) {
    straightRow(image.data() + static_cast<std::ptrdiff_t>(y) * image.stride(), image.width(),
                row.data() + 1);
    band.adler = adler32(band.adler, row.data(), static_cast<uInt>(rowBytes));
    stream.next_in = row.data();
    stream.avail_in = static_cast<uInt>(rowBytes);
    const bool lastRow = y + 1 == endRow;
    const int flush = !lastRow ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    int status = Z_OK;
    do {
      stream.next_out = chunk;
      stream.avail_out = sizeof chunk;
      status = deflate(&stream, flush);
      band.bytes.append(reinterpret_cast<const char*>(chunk), sizeof chunk - stream.avail_out);
    } while (status == Z_OK && stream.avail_out == 0);
    ok = (status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR) &&
         stream.avail_in == 0 && (flush != Z_FINISH || status == Z_STREAM_END);
  }
  band.length = static_cast<uLong>(rowBytes) * static_cast<uLong>(endRow - firstRow);
  band.ok = ok;
  deflateEnd(&stream);
  return band;
}

void appendBigEndian(std::string& out, std::uint32_t value) {
  const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                         static_cast<char>(value >> 8), static_cast<char>(value)};
  out.append(bytes, 4);
}

void appendChunk(std::string& out, const char type[4], std::string_view data) {
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const auto typeAt = out.size();
  out.append(type, 4);
  out.append(data);
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + typeAt),
                         static_cast<uInt>(data.size() + 4));
  appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

cairo_status_t appendSVG(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

RenderedImage::Pixel RenderedImage::pixel(int x, int y) const {
  const auto* row = data() + static_cast<std::ptrdiff_t>(y) * stride();
  std::uint32_t argb;
  std::memcpy(&argb, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
  const std::uint32_t alpha = argb >> 24;
  const auto& straight = unpremultiply();
  return {straight((argb >> 16) & 0xff, alpha), straight((argb >> 8) & 0xff, alpha),
          straight(argb & 0xff, alpha), static_cast<int>(alpha)};
}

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

std::string encodePNG(const RenderedImage& image) {
  const int width = image.width();
  const int height = image.height();
  // The image is compressed in two bands at once, one on another core: deflating is most of the
  // cost of a widget, and the bands join into one stream, so the file is the same kind of PNG.
  const bool split = height >= 64 && std::thread::hardware_concurrency() > 1;
  const int middle = split ? height / 2 : height;
  DeflatedBand second;
  std::thread worker;
  if (split) {
    worker = std::thread([&] { second = deflateBand(image, middle, height, true); });
  }
  DeflatedBand first = deflateBand(image, 0, middle, !split);
  if (worker.joinable()) worker.join();
  if (!first.ok || (split && !second.ok)) return {};

  // zlib's header for a fast level and a 32 KiB window, the bands, then the whole checksum.
  std::string idat = "\x78\x01";
  idat += first.bytes;
  uLong adler = first.adler;
  if (split) {
    idat += second.bytes;
    adler = adler32_combine(adler, second.adler, static_cast<z_off_t>(second.length));
  }
  appendBigEndian(idat, static_cast<std::uint32_t>(adler));

  std::string header;
  appendBigEndian(header, static_cast<std::uint32_t>(width));
  appendBigEndian(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace

  std::string out("\x89PNG\r\n\x1a\n", 8);
  out.reserve(idat.size() + 64);
  appendChunk(out, "IHDR", header);
  appendChunk(out, "IDAT", idat);
  appendChunk(out, "IEND", {});
  return out;
}

void drawWidget(cairo_t* cr, const WidgetLayout& layout, const RenderOptions& options) {
  cairo_save(cr);
  draw(cr, nullptr, layout, options);
  cairo_restore(cr);
}

std::string renderPNG(const WidgetLayout& layout, const RenderOptions& options) {
  return encodePNG(renderImage(layout, options));
}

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
