// Text measured with pango on the system font: word wrapping (inside a word when it alone is too
// wide), line limits and the trailing ellipsis.
#include <cmath>
#include <string>

#include "platform/ui/pango_fonts.hpp"
#include "platform/ui/text_measurer.hpp"

namespace platform::ui {

namespace detail {

PangoFonts& PangoFonts::forThisThread() {
  thread_local PangoFonts fonts;
  return fonts;
}

PangoFonts::PangoFonts() {
  fontMap_ = pango_cairo_font_map_new();
  context_ = pango_font_map_create_context(fontMap_);
  pango_cairo_context_set_resolution(context_, 72);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context_, FALSE);
  scratch_ = pango_layout_new(context_);
}

PangoFonts::~PangoFonts() {
  for (auto& [key, description] : descriptions_) pango_font_description_free(description);
  g_object_unref(scratch_);
  g_object_unref(context_);
  g_object_unref(fontMap_);
}

const PangoFontDescription* PangoFonts::description(const Font& font) {
  const FontKey key{font.size, static_cast<int>(font.weight)};
  if (auto found = descriptions_.find(key); found != descriptions_.end()) return found->second;
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, "Inter,sans-serif");
  PangoWeight weight = PANGO_WEIGHT_NORMAL;
  switch (font.weight) {
    case Font::Weight::regular:
      weight = PANGO_WEIGHT_NORMAL;
      break;
    case Font::Weight::medium:
      weight = PANGO_WEIGHT_MEDIUM;
      break;
    case Font::Weight::semibold:
      weight = PANGO_WEIGHT_SEMIBOLD;
      break;
    case Font::Weight::bold:
      weight = PANGO_WEIGHT_BOLD;
      break;
  }
  pango_font_description_set_weight(description, weight);
  pango_font_description_set_absolute_size(description,
                                           std::max(1.0, font.size) * double(PANGO_SCALE));
  descriptions_.emplace(key, description);
  return description;
}

double PangoFonts::lineHeight(const Font& font) {
  const FontKey key{font.size, static_cast<int>(font.weight)};
  if (auto found = lineHeights_.find(key); found != lineHeights_.end()) return found->second;
  pango_layout_set_font_description(scratch_, description(font));
  pango_layout_set_width(scratch_, -1);
  pango_layout_set_text(scratch_, "", 0);
  PangoRectangle logical;
  pango_layout_line_get_extents(pango_layout_get_line_readonly(scratch_, 0), nullptr, &logical);
  const double height = points(logical.height);
  lineHeights_.emplace(key, height);
  return height;
}

}  // namespace detail

namespace {

using detail::points;

constexpr double epsilon = 1e-6;
constexpr const char* ellipsis = "…";

bool isBlank(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

std::size_t trimmedEnd(const std::string& text, std::size_t start, std::size_t end) {
  while (end > start && isBlank(text[end - 1])) --end;
  return end;
}

double layoutWidth(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return points(logical.width);
}

class PangoTextMeasurer : public TextMeasurer {
 public:
  MeasuredText measure(const std::string& text, const Font& font, std::optional<double> maxWidth,
                       std::optional<int> maxLines) const override {
    auto& fonts = detail::PangoFonts::forThisThread();
    MeasuredText measured;
    measured.lineHeight = fonts.lineHeight(font);
    if (text.empty()) return measured;

    PangoLayout* layout = fonts.scratch();
    pango_layout_set_font_description(layout, fonts.description(font));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_width(layout,
                           maxWidth ? static_cast<int>(std::floor(*maxWidth * PANGO_SCALE)) : -1);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));

    const int lineCount = pango_layout_get_line_count(layout);
    const int limit = maxLines ? std::max(1, *maxLines) : lineCount;
    const bool cut = lineCount > limit;
    const int whole = cut ? limit - 1 : lineCount;
    std::size_t lastStart = 0;
    for (int i = 0; i < lineCount; ++i) {
      PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
      const auto start = static_cast<std::size_t>(line->start_index);
      if (i == whole) {
        lastStart = start;
        break;
      }
      const std::size_t end =
          trimmedEnd(text, start, start + static_cast<std::size_t>(line->length));
      int x = 0;
      pango_layout_line_index_to_x(line, static_cast<int>(end), FALSE, &x);
      measured.width = std::max(measured.width, points(x));
      measured.lines.push_back(text.substr(start, end - start));
    }
    if (cut) {
      const std::string last = ellipsized(layout, text, lastStart, font, maxWidth, fonts);
      pango_layout_set_width(layout, -1);
      pango_layout_set_text(layout, last.data(), static_cast<int>(last.size()));
      measured.width = std::max(measured.width, layoutWidth(layout));
      measured.lines.push_back(last);
      measured.truncated = true;
    }
    return measured;
  }

 private:
  // The longest start of the rest of the text that, with the ellipsis after it, fits the width.
  static std::string ellipsized(PangoLayout* layout, const std::string& text, std::size_t lastStart,
                                const Font& font, std::optional<double> maxWidth,
                                detail::PangoFonts& fonts) {
    std::string rest = text.substr(lastStart);
    if (!maxWidth) {
      // Only line breaks in the text end lines: the last kept line stays whole.
      const auto lineEnd = rest.find('\n');
      rest =
          rest.substr(0, trimmedEnd(rest, 0, lineEnd == std::string::npos ? rest.size() : lineEnd));
      return rest + ellipsis;
    }
    for (char& c : rest) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    pango_layout_set_font_description(layout, fonts.description(font));
    pango_layout_set_width(layout, -1);
    pango_layout_set_text(layout, ellipsis, -1);
    const double ellipsisWidth = layoutWidth(layout);
    pango_layout_set_text(layout, rest.data(), static_cast<int>(rest.size()));

    std::size_t cutAt = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    bool more = true;
    while (more) {
      PangoRectangle logical;
      pango_layout_iter_get_cluster_extents(iter, nullptr, &logical);
      const double end = points(logical.x + logical.width);
      more = pango_layout_iter_next_cluster(iter);
      if (end + ellipsisWidth > *maxWidth + epsilon) break;
      cutAt = more ? static_cast<std::size_t>(pango_layout_iter_get_index(iter)) : rest.size();
    }
    pango_layout_iter_free(iter);
    return rest.substr(0, trimmedEnd(rest, 0, std::min(cutAt, rest.size()))) + ellipsis;
  }
};

}  // namespace

const TextMeasurer& systemTextMeasurer() {
  static const PangoTextMeasurer measurer;
  return measurer;
}

}  // namespace platform::ui
