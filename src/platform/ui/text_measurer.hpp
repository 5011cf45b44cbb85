// How layout learns the size of a text: through a measurer, so that layout depends only on the
// view, the proposal and the measurer. The system one uses pango on the real font; the fixed-
// advance one gives exact, font-free figures for layout tests.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/style.hpp"

namespace platform::ui {

namespace detail {
struct PreparedText;
}

/// A text broken into the lines that are drawn, in points.
struct MeasuredText {
  /// The lines, without their trailing blanks; the last ends in "…" when the text was cut.
  std::vector<std::string> lines;
  double width = 0;       ///< of the widest line
  double lineHeight = 0;  ///< every line of one font is this tall
  bool truncated = false;
  /// What the system measurer keeps so that drawing need not shape the text again; empty from
  /// other measurers.
  std::shared_ptr<const detail::PreparedText> prepared;
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  /// Breaks `text` at word boundaries (inside a word where one word is wider than
  /// `maxWidth`; no width means only at line breaks in the text) and keeps at most `maxLines`
  /// lines, ending the last in an ellipsis if anything was left out. An empty text has no
  /// lines and zero width.
  virtual MeasuredText measure(const std::string& text, const Font& font,
                               std::optional<double> maxWidth,
                               std::optional<int> maxLines) const = 0;
};

/// Pango on the system font, in points; one font set-up per thread, warm after first use.
const TextMeasurer& systemTextMeasurer();

/// Every character (code point) is `advance` x font size wide, every line `lineHeight` x font
/// size tall; words break at spaces.
class FixedAdvanceTextMeasurer : public TextMeasurer {
 public:
  explicit FixedAdvanceTextMeasurer(double advance = 0.5, double lineHeight = 1.25)
      : advance_(advance), lineHeight_(lineHeight) {}
  MeasuredText measure(const std::string& text, const Font& font, std::optional<double> maxWidth,
                       std::optional<int> maxLines) const override;

 private:
  double advance_;
  double lineHeight_;
};

}  // namespace platform::ui
