// How layout learns the size of a text: through a measurer, so that layout depends only on the
// view, the proposal and the measurer. The system one shapes with pango on the real font and
// keeps what it shaped; the fixed-advance one gives exact, font-free figures for layout tests.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/style.hpp"

namespace platform::ui {

namespace detail {
class TextShaper;
}

/// The direction a line reads in: that of its paragraph, taken from its first strong letter.
enum class TextDirection { leftToRight, rightToLeft };

/// A text broken into the lines that are drawn, in points.
struct MeasuredText {
  /// The lines in logical order, without their trailing blanks; the last ends in "…" when the
  /// text was cut there.
  std::vector<std::string> lines;
  std::vector<TextDirection> directions;  ///< one per line
  double width = 0;                       ///< of the widest line
  double lineHeight = 0;                  ///< every line of one font is this tall
  bool truncated = false;
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  /// Breaks `text` at word boundaries (inside a word where one word is wider than
  /// `maxWidth`; no width means only at line breaks in the text) and keeps at most `maxLines`
  /// lines, ending the last in an ellipsis if anything was left out. An empty text has no
  /// lines and zero width.
  virtual MeasuredText measure(std::string_view text, const Font& font,
                               std::optional<double> maxWidth,
                               std::optional<int> maxLines) const = 0;
};

/// Pango on the system font, in points. It owns the font set-up and one bounded cache of shaped
/// texts, which layout and drawing share: the host makes one and hands it to both. A text is
/// shaped only as far as the lines asked for reach, so the cost of a measurement follows what
/// can be shown, not the length of the text; without a width, a line also ends where it runs past
/// 2048 points, wider than any widget. Pango objects are not shared between threads: a
/// measurer serves one thread at a time.
class SystemTextMeasurer final : public TextMeasurer {
 public:
  /// `cacheBytes` bounds the text kept shaped (the glyphs take a few dozen times as much).
  explicit SystemTextMeasurer(std::size_t cacheBytes = 64 * 1024);
  ~SystemTextMeasurer() override;
  SystemTextMeasurer(const SystemTextMeasurer&) = delete;
  SystemTextMeasurer& operator=(const SystemTextMeasurer&) = delete;

  MeasuredText measure(std::string_view text, const Font& font, std::optional<double> maxWidth,
                       std::optional<int> maxLines) const override;

  /// Reads the system's font configuration and font caches, which the first measurer made in a
  /// process would otherwise read (some milliseconds); safe on any thread, at any time.
  static void loadFontConfiguration();

  /// Characters shaped since the measurer was made (a cache hit shapes none): the work done.
  std::size_t charactersShaped() const;

  /// The shaper drawing uses, so that a drawn line is the one measured. Internal to the toolkit.
  detail::TextShaper& shaper() const { return *shaper_; }

 private:
  std::unique_ptr<detail::TextShaper> shaper_;
};

/// Every character (code point) is `advance` x font size wide, every line `lineHeight` x font
/// size tall; words break at spaces.
class FixedAdvanceTextMeasurer : public TextMeasurer {
 public:
  explicit FixedAdvanceTextMeasurer(double advance = 0.5, double lineHeight = 1.25)
      : advance_(advance), lineHeight_(lineHeight) {}
  MeasuredText measure(std::string_view text, const Font& font, std::optional<double> maxWidth,
                       std::optional<int> maxLines) const override;

 private:
  double advance_;
  double lineHeight_;
};

}  // namespace platform::ui
