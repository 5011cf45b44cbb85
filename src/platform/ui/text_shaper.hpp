// The system font as pango sees it, and pieces of text shaped on it and kept in one bounded
// cache: what the system measurer breaks into lines and what the renderer draws. Internal to the
// toolkit; only its .cpp files include pango.
#pragma once

#include <pango/pangocairo.h>

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui/style.hpp"
#include "platform/ui/text_measurer.hpp"

namespace platform::ui::detail {

/// Points from pango units.
inline double points(int units) {
  return static_cast<double>(units) / PANGO_SCALE;
}

struct FontMetrics {
  double lineHeight = 0;     ///< one line, in points
  double ascent = 0;         ///< from a line's top to its baseline
  double ellipsisWidth = 0;  ///< of "…" in the font
};

/// A piece of text shaped as one line, with what line breaking needs: where each character
/// starts (in logical order) and where a line may break.
struct ShapedText {
  struct Character {
    std::size_t byte = 0;  ///< offset in `text`
    double x = 0;          ///< advance of the characters before it, in points
    bool breakBefore = false;
    bool cursorBefore = false;  ///< a grapheme boundary
    bool white = false;
  };

  ShapedText() = default;
  ShapedText(const ShapedText&) = delete;
  ShapedText& operator=(const ShapedText&) = delete;
  ~ShapedText() {
    if (layout != nullptr) g_object_unref(layout);
  }

  /// x at character index `i` (the whole advance past the last character).
  double xAt(std::size_t i) const { return i < characters.size() ? characters[i].x : width; }

  std::string text;
  PangoLayout* layout = nullptr;  ///< one line, in visual order
  std::vector<Character> characters;
  double width = 0;  ///< the whole advance
};

/// Owns the font map, one context per base direction, and the cache. Fonts are sized absolutely
/// and glyph positions are neither hinted nor rounded, so a text measures the same at every
/// scale it is drawn at.
class TextShaper {
 public:
  explicit TextShaper(std::size_t cacheBytes);
  ~TextShaper();
  TextShaper(const TextShaper&) = delete;
  TextShaper& operator=(const TextShaper&) = delete;

  const FontMetrics& metrics(const Font& font);
  /// `text` (valid UTF-8 without paragraph breaks) shaped in `font`, reading in `direction`.
  std::shared_ptr<const ShapedText> shape(const std::string& text, const Font& font,
                                          TextDirection direction);

  std::size_t charactersShaped() const { return charactersShaped_; }

 private:
  using FontKey = std::pair<double, int>;
  struct Key {
    std::string text;
    FontKey font;
    TextDirection direction;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept;
  };
  using Recency = std::list<Key>;
  struct Entry {
    std::shared_ptr<const ShapedText> shaped;
    Recency::iterator recency;
  };

  const PangoFontDescription* description(const Font& font);
  std::shared_ptr<const ShapedText> shapeAnew(const std::string& text, const Font& font,
                                              TextDirection direction);

  PangoFontMap* fontMap_ = nullptr;
  PangoContext* leftToRight_ = nullptr;
  PangoContext* rightToLeft_ = nullptr;
  std::map<FontKey, PangoFontDescription*> descriptions_;
  std::map<FontKey, FontMetrics> metrics_;

  // Least recently used first; the texts kept add up to at most `cacheBytes_`.
  std::size_t cacheBytes_;
  std::size_t cachedBytes_ = 0;
  Recency recency_;
  std::unordered_map<Key, Entry, KeyHash> cache_;
  std::size_t charactersShaped_ = 0;
};

}  // namespace platform::ui::detail
