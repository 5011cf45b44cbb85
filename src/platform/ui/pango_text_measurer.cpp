// Text measured on the system font: pango shapes each text once and says where lines may break;
// lines are then broken at word boundaries (inside a word only when it alone is too wide) for
// the offered width, and a cut text ends its last line with an ellipsis.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

#include "platform/ui/pango_fonts.hpp"
#include "platform/ui/shaping_scope.hpp"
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
}

PangoFonts::~PangoFonts() {
  for (auto& [key, metrics] : metrics_) g_object_unref(metrics.ellipsis);
  for (auto& [key, description] : descriptions_) pango_font_description_free(description);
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

PangoLayout* PangoFonts::newLayout(const Font& font) {
  PangoLayout* layout = pango_layout_new(context_);
  pango_layout_set_font_description(layout, description(font));
  return layout;
}

const FontMetrics& PangoFonts::metrics(const Font& font) {
  const FontKey key{font.size, static_cast<int>(font.weight)};
  if (auto found = metrics_.find(key); found != metrics_.end()) return found->second;
  FontMetrics metrics;
  PangoLayout* empty = newLayout(font);
  PangoRectangle logical;
  pango_layout_line_get_extents(pango_layout_get_line_readonly(empty, 0), nullptr, &logical);
  metrics.lineHeight = points(logical.height);
  metrics.ascent = points(pango_layout_get_baseline(empty));
  g_object_unref(empty);
  metrics.ellipsis = newLayout(font);
  pango_layout_set_text(metrics.ellipsis, "…", -1);
  pango_layout_get_extents(metrics.ellipsis, nullptr, &logical);
  metrics.ellipsisWidth = points(logical.width);
  return metrics_.emplace(key, metrics).first->second;
}

namespace {

struct ShapeKey {
  std::string text;
  double size;
  int weight;
  friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
};
struct ShapeKeyHash {
  std::size_t operator()(const ShapeKey& key) const noexcept {
    return std::hash<std::string>()(key.text) ^ (std::hash<double>()(key.size) * 31) ^
           static_cast<std::size_t>(key.weight);
  }
};
using ShapeCache = std::unordered_map<ShapeKey, std::shared_ptr<const ShapedText>, ShapeKeyHash>;

thread_local ShapingScope* openScope = nullptr;
thread_local ShapeCache* scopeCache = nullptr;

std::shared_ptr<const ShapedText> shape(const std::string& text, const Font& font) {
  auto& fonts = PangoFonts::forThisThread();
  auto shaped = std::make_shared<ShapedText>();
  shaped->text = text;
  shaped->layout = fonts.newLayout(font);
  pango_layout_set_text(shaped->layout, text.data(), static_cast<int>(text.size()));

  int attributeCount = 0;
  const PangoLogAttr* attributes =
      pango_layout_get_log_attrs_readonly(shaped->layout, &attributeCount);
  // Character index (over the whole text) of each byte where a character starts.
  std::size_t characterIndex = 0;
  const int lineCount = pango_layout_get_line_count(shaped->layout);
  for (int l = 0; l < lineCount; ++l) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(shaped->layout, l);
    ShapedText::Paragraph paragraph;
    paragraph.line = line;
    const auto start = static_cast<std::size_t>(line->start_index);
    const auto end = start + static_cast<std::size_t>(line->length);
    // Characters from the previous line's end up to this line's start (the line break itself).
    for (std::size_t byte = l == 0 ? 0 : shaped->paragraphs.back().endByte; byte < start;) {
      byte = static_cast<std::size_t>(g_utf8_next_char(text.data() + byte) - text.data());
      ++characterIndex;
    }
    // Each character's advance, in logical order: runs are in visual order, so they are taken
    // by their place in the text.
    std::vector<PangoGlyphItem*> runs;
    for (GSList* item = line->runs; item != nullptr; item = item->next) {
      runs.push_back(static_cast<PangoGlyphItem*>(item->data));
    }
    std::sort(runs.begin(), runs.end(), [](const PangoGlyphItem* a, const PangoGlyphItem* b) {
      return a->item->offset < b->item->offset;
    });
    std::vector<int> advances;
    for (PangoGlyphItem* run : runs) {
      const auto first = advances.size();
      advances.resize(first + static_cast<std::size_t>(run->item->num_chars));
      pango_glyph_item_get_logical_widths(run, text.data(), advances.data() + first);
    }
    int x = 0;
    std::size_t inLine = 0;
    for (std::size_t byte = start; byte < end; ++inLine) {
      ShapedText::Character character;
      character.byte = byte;
      character.x = points(x);
      if (inLine < advances.size()) x += advances[inLine];
      if (characterIndex < static_cast<std::size_t>(attributeCount)) {
        const PangoLogAttr& attribute = attributes[characterIndex];
        character.breakBefore = attribute.is_line_break;
        character.cursorBefore = attribute.is_cursor_position;
        character.white = attribute.is_white;
      }
      paragraph.characters.push_back(character);
      byte = static_cast<std::size_t>(g_utf8_next_char(text.data() + byte) - text.data());
      ++characterIndex;
    }
    paragraph.width = points(x);
    paragraph.endByte = end;
    shaped->paragraphs.push_back(std::move(paragraph));
  }
  return shaped;
}

std::shared_ptr<const ShapedText> shaped(const std::string& text, const Font& font) {
  if (scopeCache == nullptr) return shape(text, font);
  ShapeKey key{text, font.size, static_cast<int>(font.weight)};
  if (auto found = scopeCache->find(key); found != scopeCache->end()) return found->second;
  auto result = shape(text, font);
  scopeCache->emplace(std::move(key), result);
  return result;
}

}  // namespace

ShapingScope::ShapingScope() : outer_(openScope) {
  if (openScope == nullptr) scopeCache = new ShapeCache();
  openScope = this;
}

ShapingScope::~ShapingScope() {
  openScope = outer_;
  if (openScope == nullptr) {
    delete scopeCache;
    scopeCache = nullptr;
  }
}

}  // namespace detail

namespace {

using detail::PreparedText;
using detail::ShapedText;

constexpr double epsilon = 1e-6;

// The width of characters [from, to) of a paragraph, trailing blanks left out; `to` moves back
// over them.
double trimmedWidth(const ShapedText::Paragraph& p, std::size_t from, std::size_t& to) {
  while (to > from && p.characters[to - 1].white) --to;
  return p.xAt(to) - p.xAt(from);
}

struct Range {
  std::size_t paragraph;
  std::size_t from;  // character indices
  std::size_t to;
};

// Greedy breaking: each line ends at the last break opportunity that fits; a word wider than
// the whole line is broken at the last grapheme boundary that fits (at least one grapheme).
// Stops once `lines` holds more than `enough`: the rest would be cut anyway.
void breakParagraph(const ShapedText::Paragraph& p, std::size_t index,
                    std::optional<double> maxWidth, std::size_t enough, std::vector<Range>& lines) {
  const std::size_t count = p.characters.size();
  if (count == 0 || !maxWidth) {
    lines.push_back({index, 0, count});
    return;
  }
  std::size_t from = 0;
  while (from < count && lines.size() <= enough) {
    std::size_t fittingBreak = from;
    std::size_t fittingCursor = from;
    std::size_t next = from + 1;
    for (std::size_t i = from + 1; i <= count; ++i) {
      std::size_t to = i;
      const bool fits = trimmedWidth(p, from, to) <= *maxWidth + epsilon;
      if (!fits) break;
      if (i == count || p.characters[i].breakBefore) fittingBreak = i;
      if (i == count || p.characters[i].cursorBefore) fittingCursor = i;
    }
    if (fittingBreak > from) {
      next = fittingBreak;
    } else if (fittingCursor > from) {
      next = fittingCursor;
    } else {
      // Not even one grapheme fits: it takes a line of its own.
      while (next < count && !p.characters[next].cursorBefore) ++next;
    }
    lines.push_back({index, from, next});
    from = next;
  }
}

class PangoTextMeasurer : public TextMeasurer {
 public:
  MeasuredText measure(const std::string& given, const Font& font, std::optional<double> maxWidth,
                       std::optional<int> maxLines) const override {
    // Pango replaces bytes that are not UTF-8; doing it first keeps its offsets ours.
    std::string repaired;
    if (!g_utf8_validate(given.data(), static_cast<gssize>(given.size()), nullptr)) {
      gchar* valid = g_utf8_make_valid(given.data(), static_cast<gssize>(given.size()));
      repaired = valid;
      g_free(valid);
    }
    const std::string& text = repaired.empty() ? given : repaired;
    auto& fonts = detail::PangoFonts::forThisThread();
    const auto& metrics = fonts.metrics(font);
    MeasuredText measured;
    measured.lineHeight = metrics.lineHeight;
    if (text.empty()) return measured;

    auto prepared = std::make_shared<PreparedText>();
    prepared->shaped = detail::shaped(text, font);
    prepared->font = font;
    const ShapedText& shaped = *prepared->shaped;

    const std::size_t limit = maxLines ? static_cast<std::size_t>(std::max(1, *maxLines))
                                       : std::numeric_limits<std::size_t>::max();
    std::vector<Range> ranges;
    for (std::size_t i = 0; i < shaped.paragraphs.size() && ranges.size() <= limit; ++i) {
      breakParagraph(shaped.paragraphs[i], i, maxWidth, limit, ranges);
    }
    const bool cut = ranges.size() > limit;
    if (cut) {
      // The last line kept runs on to the end of its paragraph, cut where the ellipsis fits.
      ranges.resize(limit);
      Range& last = ranges.back();
      const auto& p = shaped.paragraphs[last.paragraph];
      last.to = p.characters.size();
      if (maxWidth) {
        std::size_t fitting = last.from;
        for (std::size_t i = last.from + 1; i <= p.characters.size(); ++i) {
          if (i < p.characters.size() && !p.characters[i].cursorBefore) continue;
          std::size_t to = i;
          if (trimmedWidth(p, last.from, to) + metrics.ellipsisWidth > *maxWidth + epsilon) break;
          fitting = i;
        }
        last.to = fitting;
      }
    }

    for (std::size_t r = 0; r < ranges.size(); ++r) {
      const Range& range = ranges[r];
      const auto& p = shaped.paragraphs[range.paragraph];
      std::size_t to = range.to;
      PreparedText::Line line;
      line.paragraph = range.paragraph;
      line.width = trimmedWidth(p, range.from, to);
      line.startByte = p.byteAt(range.from);
      line.endByte = p.byteAt(to);
      line.startX = p.xAt(range.from);
      line.ellipsis = cut && r + 1 == ranges.size();
      std::string shown = text.substr(line.startByte, line.endByte - line.startByte);
      double width = line.width;
      if (line.ellipsis) {
        shown += "…";
        width += metrics.ellipsisWidth;
      }
      measured.width = std::max(measured.width, width);
      measured.lines.push_back(std::move(shown));
      prepared->lines.push_back(line);
    }
    measured.truncated = cut;
    measured.prepared = std::move(prepared);
    return measured;
  }
};

}  // namespace

const TextMeasurer& systemTextMeasurer() {
  static const PangoTextMeasurer measurer;
  return measurer;
}

}  // namespace platform::ui

// Fontconfig keeps what it allocates while reading its configuration for the whole process and
// never frees it; under the leak checker those blocks are not ours to fix. This file is linked
// into every program that measures text, so the checker of each such program learns it here.
#if defined(__SANITIZE_ADDRESS__)
#define TARNIX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNIX_LEAK_CHECKED 1
#endif
#endif
#ifdef TARNIX_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif
