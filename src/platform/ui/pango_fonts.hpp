// The system font as pango sees it, shared by the text measurer and the renderer so that what is
// drawn is exactly what was measured. Internal to the toolkit; only its .cpp files include pango.
#pragma once

#include <pango/pangocairo.h>

#include <map>
#include <utility>

#include "platform/ui/style.hpp"

namespace platform::ui::detail {

/// One font map, context and scratch layout per thread; pango objects are not shared between
/// threads. Units are points: fonts are sized absolutely and glyph positions are neither hinted
/// nor rounded, so a layout is the same at every scale it is drawn at.
class PangoFonts {
 public:
  static PangoFonts& forThisThread();
  PangoFonts(const PangoFonts&) = delete;
  PangoFonts& operator=(const PangoFonts&) = delete;
  ~PangoFonts();

  /// Inter at the font's size and weight; fontconfig's sans-serif where Inter is missing.
  const PangoFontDescription* description(const Font& font);
  /// The height of one line of the font, in points.
  double lineHeight(const Font& font);
  /// A layout to reuse for one measurement or one drawn line at a time.
  PangoLayout* scratch() { return scratch_; }
  PangoContext* context() { return context_; }

 private:
  PangoFonts();
  using FontKey = std::pair<double, int>;
  PangoFontMap* fontMap_ = nullptr;
  PangoContext* context_ = nullptr;
  PangoLayout* scratch_ = nullptr;
  std::map<FontKey, PangoFontDescription*> descriptions_;
  std::map<FontKey, double> lineHeights_;
};

/// Points from pango units.
inline double points(int units) {
  return static_cast<double>(units) / PANGO_SCALE;
}

}  // namespace platform::ui::detail
