// Shaping pieces of text with pango, and keeping the most recent ones: a layout pass asks about
// the same text many times, and drawing asks for the lines layout chose.
#include "platform/ui/text_shaper.hpp"

#include <algorithm>
#include <functional>

namespace platform::ui::detail {

namespace {

// Builds a context whose figures do not depend on the output device: at 72 dpi an absolutely sized
// font has one point per device unit, and with hinting, hinted metrics and glyph rounding all off,
// advances stay fractional, so a text measures the same at any drawing scale. The base direction
// is fixed here because shaped layouts turn automatic direction off and take it from their
// context.
PangoContext* newContext(PangoFontMap* fontMap, PangoDirection direction) {
  PangoContext* context = pango_font_map_create_context(fontMap);
  pango_cairo_context_set_resolution(context, 72);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
  pango_context_set_base_dir(context, direction);
  return context;
}

PangoWeight pangoWeight(Font::Weight weight) {
  switch (weight) {
    case Font::Weight::regular:
      return PANGO_WEIGHT_NORMAL;
    case Font::Weight::medium:
      return PANGO_WEIGHT_MEDIUM;
    case Font::Weight::semibold:
      return PANGO_WEIGHT_SEMIBOLD;
    case Font::Weight::bold:
      return PANGO_WEIGHT_BOLD;
  }
  // Reached only for a weight value outside the four enumerators, such as one made by a cast,
  // which then shapes as regular.
  return PANGO_WEIGHT_NORMAL;
}

// What an entry costs beside its text: the key, the node and pango's own objects.
constexpr std::size_t entryOverhead = 256;

}  // namespace

// Mixes the text, the font size, the weight and the direction into one value; equality still
// compares all of `Key`, so two keys that hash alike only cost a longer lookup.
std::size_t TextShaper::KeyHash::operator()(const Key& key) const noexcept {
  std::size_t hash = std::hash<std::string>()(key.text);
  hash ^= std::hash<double>()(key.font.first) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  hash ^= static_cast<std::size_t>(key.font.second) * 31 + static_cast<std::size_t>(key.direction);
  return hash;
}

// Each layout shaped later is made on one of these two contexts, chosen by its reading direction,
// and all of them share the one font map.
TextShaper::TextShaper(std::size_t cacheBytes) : cacheBytes_(cacheBytes) {
  fontMap_ = pango_cairo_font_map_new();
  leftToRight_ = newContext(fontMap_, PANGO_DIRECTION_LTR);
  rightToLeft_ = newContext(fontMap_, PANGO_DIRECTION_RTL);
}

TextShaper::~TextShaper() {
  // The cached entries are released before the contexts and the font map they were made on are
  // unreferenced.
  cache_.clear();
  for (auto& [key, description] : descriptions_) pango_font_description_free(description);
  g_object_unref(rightToLeft_);
  g_object_unref(leftToRight_);
  g_object_unref(fontMap_);
}

// One description per size and weight, owned by `descriptions_` and freed only in the destructor.
// The size is clamped to at least one point, so a font of size 0.5 is shaped at PANGO_SCALE units,
// one point, while its key keeps 0.5.
const PangoFontDescription* TextShaper::description(const Font& font) {
  const FontKey key{font.size, static_cast<int>(font.weight)};
  if (auto found = descriptions_.find(key); found != descriptions_.end()) return found->second;
  PangoFontDescription* description = pango_font_description_new();
  // Inter where it is installed, fontconfig's sans-serif elsewhere.
  pango_font_description_set_family(description, "Inter,sans-serif");
  pango_font_description_set_weight(description, pangoWeight(font.weight));
  pango_font_description_set_absolute_size(description,
                                           std::max(1.0, font.size) * double(PANGO_SCALE));
  descriptions_.emplace(key, description);
  return description;
}

// Measures on a layout with no text: its first line still has the font's logical height, and its
// baseline gives the ascent. The same layout then takes "…" for the ellipsis width and is freed;
// the figures are kept per size and weight.
const FontMetrics& TextShaper::metrics(const Font& font) {
  const FontKey key{font.size, static_cast<int>(font.weight)};
  if (auto found = metrics_.find(key); found != metrics_.end()) return found->second;
  FontMetrics metrics;
  PangoLayout* layout = pango_layout_new(leftToRight_);
  pango_layout_set_font_description(layout, description(font));
  PangoRectangle logical;
  pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, 0), nullptr, &logical);
  metrics.lineHeight = points(logical.height);
  metrics.ascent = points(pango_layout_get_baseline(layout));
  pango_layout_set_text(layout, "…", -1);
  pango_layout_get_extents(layout, nullptr, &logical);
  metrics.ellipsisWidth = points(logical.width);
  g_object_unref(layout);
  return metrics_.emplace(key, metrics).first->second;
}

// A least-recently-used cache: a hit moves the key to the back of `recency_`, and a miss shapes
// the text and evicts from the front until the new entry fits. With the default 65536-byte budget
// a 100-byte text costs 356 bytes. The returned pointer keeps the shaped text alive even after its
// entry is evicted.
std::shared_ptr<const ShapedText> TextShaper::shape(const std::string& text, const Font& font,
                                                    TextDirection direction) {
  Key key{text, {font.size, static_cast<int>(font.weight)}, direction};
  if (auto found = cache_.find(key); found != cache_.end()) {
    recency_.splice(recency_.end(), recency_, found->second.recency);
    return found->second.shaped;
  }
  auto shaped = shapeAnew(text, font, direction);
  const std::size_t cost = text.size() + entryOverhead;
  // A text costing more than the whole budget is shaped and handed back without being kept, so it
  // evicts nothing.
  if (cost > cacheBytes_) return shaped;
  while (cachedBytes_ + cost > cacheBytes_ && !recency_.empty()) {
    const auto oldest = cache_.find(recency_.front());
    cachedBytes_ -= oldest->first.text.size() + entryOverhead;
    cache_.erase(oldest);
    recency_.pop_front();
  }
  recency_.push_back(key);
  // The stored list iterator stays valid while other entries are spliced, added or erased, since a
  // std::list never moves its nodes.
  cache_.emplace(std::move(key), Entry{shaped, std::prev(recency_.end())});
  cachedBytes_ += cost;
  return shaped;
}

std::shared_ptr<const ShapedText> TextShaper::shapeAnew(const std::string& text, const Font& font,
                                                        TextDirection direction) {
  auto shaped = std::make_shared<ShapedText>();
  shaped->text = text;
  shaped->layout =
      pango_layout_new(direction == TextDirection::rightToLeft ? rightToLeft_ : leftToRight_);
  // With automatic direction off, the paragraph reads in the direction of the context chosen
  // above, not one pango guesses from the letters.
  pango_layout_set_auto_dir(shaped->layout, FALSE);
  pango_layout_set_font_description(shaped->layout, description(font));
  pango_layout_set_text(shaped->layout, text.data(), static_cast<int>(text.size()));

  int attributeCount = 0;
  const PangoLogAttr* attributes =
      pango_layout_get_log_attrs_readonly(shaped->layout, &attributeCount);
  // The layout has no width and, by the precondition on `shape`, the text has no paragraph breaks,
  // so the first line holds the whole text.
  PangoLayoutLine* line = pango_layout_get_line_readonly(shaped->layout, 0);
  // Each character's advance, in logical order: runs are in visual order, so they are taken by
  // their place in the text.
  std::vector<PangoGlyphItem*> runs;
  for (GSList* item = line->runs; item != nullptr; item = item->next) {
    runs.push_back(static_cast<PangoGlyphItem*>(item->data));
  }
  // Ordering the runs by their byte offset puts them back in logical order, so each run's
  // per-character widths are appended after those of the characters before it.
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
  std::size_t index = 0;
  // Steps one UTF-8 code point at a time. `x` holds the sum of the advances before the current
  // character, so with advances of 5 and 7 points the second character starts at 5 and the width
  // ends at 12. The guards leave a character at its defaults past the end of the widths or
  // attributes pango returned.
  for (std::size_t byte = 0; byte < text.size(); ++index) {
    ShapedText::Character character;
    character.byte = byte;
    character.x = points(x);
    if (index < advances.size()) x += advances[index];
    if (index < static_cast<std::size_t>(attributeCount)) {
      const PangoLogAttr& attribute = attributes[index];
      character.breakBefore = attribute.is_line_break;
      character.cursorBefore = attribute.is_cursor_position;
      character.white = attribute.is_white;
    }
    shaped->characters.push_back(character);
    byte = static_cast<std::size_t>(g_utf8_next_char(text.data() + byte) - text.data());
  }
  shaped->width = points(x);
  // Counts every character of a fresh shaping; cache hits never reach this line.
  charactersShaped_ += shaped->characters.size();
  return shaped;
}

}  // namespace platform::ui::detail
