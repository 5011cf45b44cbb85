// The system font as pango sees it, and texts shaped once on it: shared by the text measurer and
// the renderer so that what is drawn is exactly what was measured. Internal to the toolkit; only
// its .cpp files include pango.
#pragma once

#include <pango/pangocairo.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/style.hpp"

namespace platform::ui::detail {

/// Points from pango units.
inline double points(int units) {
  return static_cast<double>(units) / PANGO_SCALE;
}

struct FontMetrics {
  double lineHeight = 0;  ///< one line, in points
  double ascent = 0;      ///< from a line's top to its baseline
  /// "…" shaped in the font, and its width.
  PangoLayout* ellipsis = nullptr;
  double ellipsisWidth = 0;
};

/// One font map and context per thread; pango objects are not shared between threads. Units
/// are points: fonts are sized absolutely and glyph positions are neither hinted nor rounded, so
/// a text measures the same at every scale it is drawn at.
class PangoFonts {
 public:
  static PangoFonts& forThisThread();
  PangoFonts(const PangoFonts&) = delete;
  PangoFonts& operator=(const PangoFonts&) = delete;
  ~PangoFonts();

  /// Inter at the font's size and weight; fontconfig's sans-serif where Inter is missing.
  const PangoFontDescription* description(const Font& font);
  const FontMetrics& metrics(const Font& font);
  /// A new layout on this thread's context, in `font`.
  PangoLayout* newLayout(const Font& font);

 private:
  PangoFonts();
  using FontKey = std::pair<double, int>;
  PangoFontMap* fontMap_ = nullptr;
  PangoContext* context_ = nullptr;
  std::map<FontKey, PangoFontDescription*> descriptions_;
  std::map<FontKey, FontMetrics> metrics_;
};

/// A text shaped once, each paragraph (text between line breaks) on one unwrapped line, with
/// what line breaking needs: where each character starts and where a line may break.
struct ShapedText {
  struct Character {
    std::size_t byte = 0;  ///< offset in the text
    double x = 0;          ///< from its paragraph's start, in points
    bool breakBefore = false;
    bool cursorBefore = false;  ///< a grapheme boundary
    bool white = false;
  };
  struct Paragraph {
    PangoLayoutLine* line = nullptr;  ///< owned by `layout`
    std::vector<Character> characters;
    std::size_t endByte = 0;
    double width = 0;
    /// x at character index `i` (the paragraph's width past its last character).
    double xAt(std::size_t i) const { return i < characters.size() ? characters[i].x : width; }
    std::size_t byteAt(std::size_t i) const {
      return i < characters.size() ? characters[i].byte : endByte;
    }
  };

  ShapedText() = default;
  ShapedText(const ShapedText&) = delete;
  ShapedText& operator=(const ShapedText&) = delete;
  ~ShapedText() {
    if (layout != nullptr) g_object_unref(layout);
  }

  std::string text;
  PangoLayout* layout = nullptr;
  std::vector<Paragraph> paragraphs;
};

/// The lines a measurement chose, as ranges of a shaped text: drawn from its glyphs, without
/// shaping again.
struct PreparedText {
  struct Line {
    std::size_t paragraph = 0;
    std::size_t startByte = 0;
    std::size_t endByte = 0;  ///< trailing blanks excluded
    double startX = 0;        ///< of startByte, in the paragraph
    double width = 0;         ///< without the ellipsis
    bool ellipsis = false;
  };
  std::shared_ptr<const ShapedText> shaped;
  Font font;
  std::vector<Line> lines;
};

}  // namespace platform::ui::detail
