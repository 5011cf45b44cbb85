// Text measured on the system font. A text is read a window at a time from where its next line
// starts, each window shaped as one piece; lines are broken at word boundaries (inside a word
// only when it alone is too wide) for the offered width, and reading stops once the lines asked
// for are out. So a line limit, or the lines a widget can hold, bounds the work, however long
// the text.
#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <glib.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/ui/text_measurer.hpp"
#include "platform/ui/text_shaper.hpp"

namespace platform::ui {

namespace {

using detail::ShapedText;

constexpr double epsilon = 1e-6;
/// The first window read for a line; it doubles while a line runs past it.
constexpr std::size_t firstWindowBytes = 512;
/// The most of a text one line is read to: far wider than any widget, and a bound on a line of
/// characters that take no width.
constexpr std::size_t lineBudgetBytes = 8192;
/// Without a width, lines still end where they run past this: far wider than any widget, so
/// such a line is only ever asked about, never shown, and it is not read to its end.
constexpr double widestLine = 2048;
/// Near the cut end of a window the last characters may still shape or break differently once
/// the text after them is seen, so no line is settled there.
constexpr std::size_t edgeCharacters = 8;

constexpr const char* replacement = "\xEF\xBF\xBD";

/// Up to about `bytes` of the text from `from`, as far as the end of its paragraph or the start
/// of a run of at least `blankRun` spaces and tabs: valid UTF-8 (a byte that is not is read as
/// U+FFFD, as is a NUL), with the text's offset of every character.
struct Window {
  std::string text;
  std::vector<std::size_t> origin;  ///< per character, then the window's end
  bool paragraphEnds = false;
  bool separated = false;  ///< the paragraph ends in a line break, not with the text
  /// The window stops before a run of blanks wider than a line: the run ends the line it is on
  /// (or is a line of its own, drawn empty), and the paragraph goes on at `next`.
  bool blankRunEnds = false;
  std::size_t next = 0;  ///< where the next paragraph (or line) starts, when either ends

  bool lineEnds() const { return paragraphEnds || blankRunEnds; }
};

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The length of the line break at `at` (a line feed, a carriage return, both, or a line or
// paragraph separator, which end a paragraph as a line break does), 0 for none.
std::size_t lineBreakAt(std::string_view source, std::size_t at) {
  const std::size_t size = source.size();
  const auto c = static_cast<unsigned char>(source[at]);
  if (c == '\n') return 1;
  if (c == '\r') return at + 1 < size && source[at + 1] == '\n' ? 2 : 1;
  if (c == 0xE2 && at + 2 < size && static_cast<unsigned char>(source[at + 1]) == 0x80 &&
      (static_cast<unsigned char>(source[at + 2]) == 0xA8 ||
       static_cast<unsigned char>(source[at + 2]) == 0xA9)) {
    return 3;
  }
  return 0;
}

Window readWindow(std::string_view source, std::size_t from, std::size_t bytes,
                  std::size_t blankRun) {
  Window window;
  std::size_t at = from;
  const std::size_t size = source.size();
  while (at < size && at - from < bytes) {
    const auto c = static_cast<unsigned char>(source[at]);
    if (isBlank(source[at]) && (at == from || !isBlank(source[at - 1]))) {
      // Counted, not shaped: a run this long hangs past the end of its line, whatever follows,
      // and a line break right after it ends the paragraph there.
      std::size_t end = at;
      while (end < size && end - at < blankRun && isBlank(source[end])) ++end;
      if (end - at >= blankRun) {
        while (end < size && isBlank(source[end])) ++end;
        const std::size_t breakLength = end < size ? lineBreakAt(source, end) : 0;
        window.blankRunEnds = true;
        window.paragraphEnds = end >= size || breakLength > 0;
        window.separated = breakLength > 0;
        window.next = end + breakLength;
        window.origin.push_back(at);
        return window;
      }
    }
    if (const std::size_t breakLength = lineBreakAt(source, at)) {
      window.paragraphEnds = window.separated = true;
      window.next = at + breakLength;
      window.origin.push_back(at);
      return window;
    }
    window.origin.push_back(at);
    const gunichar value =
        g_utf8_get_char_validated(source.data() + at, static_cast<gssize>(size - at));
    if (value == static_cast<gunichar>(-1) || value == static_cast<gunichar>(-2) || value == 0) {
      window.text += replacement;
      at += 1;
    } else {
      const auto length = static_cast<std::size_t>(g_utf8_skip[c]);
      window.text.append(source, at, length);
      at += length;
    }
  }
  window.paragraphEnds = at >= size;
  window.next = at;
  window.origin.push_back(at);
  return window;
}

struct Line {
  std::size_t start = 0;  ///< in the text
  std::string text;
  double width = 0;
  TextDirection direction = TextDirection::leftToRight;
};

class Breaker {
 public:
  Breaker(detail::TextShaper& shaper, std::string_view text, const Font& font,
          std::optional<double> maxWidth)
      : shaper_(shaper),
        text_(text),
        font_(font),
        maxWidth_(maxWidth.value_or(widestLine)),
        blankRun_(blankRunOf(shaper, font, maxWidth_)) {}

  /// Breaks the text into lines until `wanted` are out or the text ends.
  std::vector<Line> lines(std::size_t wanted) {
    std::vector<Line> out;
    std::size_t at = 0;
    while (out.size() < wanted) {
      bool separated = false;
      at = paragraph(at, wanted, out, separated);
      if (out.size() >= wanted) break;
      if (at >= text_.size()) {
        // A text that ends in a line break has an empty last line.
        if (separated) out.push_back({text_.size(), {}, 0, TextDirection::leftToRight});
        break;
      }
    }
    return out;
  }

  /// The line from `start` to the end of its paragraph, cut where an ellipsis after it fits.
  Line cutLine(std::size_t start, TextDirection direction, double ellipsisWidth) {
    for (std::size_t bytes = firstWindowBytes;; bytes *= 2) {
      const Window window = readWindow(text_, start, bytes, blankRun_);
      const auto shaped = shaper_.shape(window.text, font_, direction);
      const auto& cs = shaped->characters;
      const std::size_t count = cs.size();
      const bool last = window.lineEnds() || bytes >= lineBudgetBytes;
      std::size_t fitting = 0;
      bool overflowed = false;
      for (std::size_t i = 1; i <= count; ++i) {
        if (i < count && !cs[i].cursorBefore) continue;
        if (i == count && !last) break;
        if (trimmedWidth(*shaped, 0, i) + ellipsisWidth > maxWidth_ + epsilon) {
          overflowed = true;
          break;
        }
        fitting = i;
      }
      if (last || (overflowed && fitting + edgeCharacters < count)) {
        // The estimate from the window's advances is checked on the line as drawn: the last
        // letter before the ellipsis may take another form, and so another width.
        while (true) {
          Line line = make(*shaped, window, 0, fitting, direction);
          line.text += "…";
          line.width = shaper_.shape(line.text, font_, direction)->width;
          if (line.width <= maxWidth_ + epsilon || fitting == 0) return line;
          do {
            --fitting;
          } while (fitting > 0 && !cs[fitting].cursorBefore);
        }
      }
    }
  }

 private:
  // The shortest run of blanks that is wider than a line: each blank is at least a space wide
  // (a tab goes on to the next tab stop), so one more than the spaces a line holds.
  static std::size_t blankRunOf(detail::TextShaper& shaper, const Font& font, double maxWidth) {
    const double space = shaper.shape(" ", font, TextDirection::leftToRight)->width;
    if (!(space > 0)) return lineBudgetBytes;
    return std::min(lineBudgetBytes, static_cast<std::size_t>(maxWidth / space) + 2);
  }

  static double trimmedWidth(const ShapedText& shaped, std::size_t from, std::size_t to) {
    while (to > from && shaped.characters[to - 1].white) --to;
    return shaped.xAt(to) - shaped.xAt(from);
  }

  Line make(const ShapedText& shaped, const Window& window, std::size_t from, std::size_t to,
            TextDirection direction) const {
    std::size_t end = to;
    while (end > from && shaped.characters[end - 1].white) --end;
    const auto byteAt = [&](std::size_t i) {
      return i < shaped.characters.size() ? shaped.characters[i].byte : shaped.text.size();
    };
    Line line;
    line.start = window.origin[from];
    line.text = shaped.text.substr(byteAt(from), byteAt(end) - byteAt(from));
    line.width = shaped.xAt(end) - shaped.xAt(from);
    line.direction = direction;
    return line;
  }

  // The paragraph's direction, from its first letter with one.
  TextDirection directionAt(std::size_t start) const {
    for (std::size_t bytes = firstWindowBytes;; bytes = lineBudgetBytes) {
      const Window window = readWindow(text_, start, bytes, blankRun_);
      for (const char* at = window.text.data(); at < window.text.data() + window.text.size();
           at = g_utf8_next_char(at)) {
        const FriBidiCharType type = fribidi_get_bidi_type(g_utf8_get_char(at));
        if (FRIBIDI_IS_LETTER(type)) {
          return FRIBIDI_IS_RTL(type) ? TextDirection::rightToLeft : TextDirection::leftToRight;
        }
      }
      if (window.lineEnds() || bytes == lineBudgetBytes) return TextDirection::leftToRight;
    }
  }

  // Breaks the paragraph that starts at `start`; answers where the next one starts, or where
  // breaking stopped once `wanted` lines were out.
  std::size_t paragraph(std::size_t start, std::size_t wanted, std::vector<Line>& out,
                        bool& separated) {
    direction_ = directionAt(start);
    std::size_t lineStart = start;
    std::size_t bytes = firstWindowBytes;
    while (out.size() < wanted) {
      const Window window = readWindow(text_, lineStart, bytes, blankRun_);
      const auto shaped = shaper_.shape(window.text, font_, direction_);
      const auto& cs = shaped->characters;
      const std::size_t count = cs.size();
      const bool whole = window.lineEnds();
      const std::size_t settled = whole                    ? count
                                  : count > edgeCharacters ? count - edgeCharacters
                                                           : 0;
      if (count == 0 && whole) {
        out.push_back({lineStart, {}, 0, direction_});
        if (window.blankRunEnds && !window.paragraphEnds) {
          lineStart = window.next;
          bytes = firstWindowBytes;
          continue;
        }
        separated = window.separated;
        return window.next;
      }
      std::size_t from = 0;
      bool reread = false;
      while (from < count && out.size() < wanted) {
        const std::size_t end = lineEnd(*shaped, from, settled, whole);
        if (end == from) {
          // The line runs on past what this window settles: read again from its start, and
          // further when it started the window.
          if (from == 0 && bytes < lineBudgetBytes) {
            bytes *= 2;
          } else if (from == 0) {
            // A line this long is ended where the budget ends.
            std::size_t cut = settled;
            while (cut > 1 && !cs[cut].cursorBefore) --cut;
            out.push_back(make(*shaped, window, 0, std::max<std::size_t>(cut, 1), direction_));
            from = std::max<std::size_t>(cut, 1);
            lineStart = window.origin[from];
            bytes = firstWindowBytes;
            reread = true;
            break;
          }
          lineStart = window.origin[from];
          reread = true;
          break;
        }
        out.push_back(make(*shaped, window, from, end, direction_));
        from = end;
      }
      if (reread) continue;
      if (from >= count && window.blankRunEnds && !window.paragraphEnds) {
        lineStart = window.next;
        bytes = firstWindowBytes;
        continue;
      }
      if (from >= count && whole) {
        separated = window.separated;
        return window.next;
      }
      return window.origin[std::min(from, count)];
    }
    return lineStart;
  }

  // Where the line from `from` ends: at the last break opportunity that fits, else at the last
  // grapheme boundary that fits, else after one grapheme. Answers `from` when the line may run
  // on past `settled`.
  std::size_t lineEnd(const ShapedText& shaped, std::size_t from, std::size_t settled,
                      bool whole) const {
    const auto& cs = shaped.characters;
    const std::size_t count = cs.size();
    std::size_t fittingBreak = from;
    std::size_t fittingCursor = from;
    std::size_t ink = from;  // past the last character that is not blank
    bool overflowed = false;
    std::size_t i = from + 1;
    for (; i <= count; ++i) {
      if (!cs[i - 1].white) ink = i;
      if (shaped.xAt(ink) - shaped.xAt(from) > maxWidth_ + epsilon) {
        overflowed = true;
        break;
      }
      const bool atEnd = i == count;
      if ((atEnd && whole) || (!atEnd && cs[i].breakBefore)) fittingBreak = i;
      if ((atEnd && whole) || (!atEnd && cs[i].cursorBefore)) fittingCursor = i;
    }
    if (!overflowed && !whole) return from;
    if (overflowed && i > settled && !whole) return from;
    if (fittingBreak > from) return fittingBreak;
    if (fittingCursor > from) return fittingCursor;
    // Not even one grapheme fits: it takes a line of its own.
    std::size_t next = from + 1;
    while (next < count && !cs[next].cursorBefore) ++next;
    return next;
  }

  detail::TextShaper& shaper_;
  std::string_view text_;
  const Font& font_;
  double maxWidth_;
  std::size_t blankRun_;
  TextDirection direction_ = TextDirection::leftToRight;
};

}  // namespace

SystemTextMeasurer::SystemTextMeasurer(std::size_t cacheBytes)
    : shaper_(std::make_unique<detail::TextShaper>(cacheBytes)) {}

SystemTextMeasurer::~SystemTextMeasurer() = default;

void SystemTextMeasurer::loadFontConfiguration() {
  FcInit();
}

std::size_t SystemTextMeasurer::charactersShaped() const {
  return shaper_->charactersShaped();
}

MeasuredText SystemTextMeasurer::measure(std::string_view text, const Font& font,
                                         std::optional<double> maxWidth,
                                         std::optional<int> maxLines) const {
  const auto& metrics = shaper_->metrics(font);
  MeasuredText measured;
  measured.lineHeight = metrics.lineHeight;
  if (text.empty()) return measured;

  const std::size_t limit = maxLines ? static_cast<std::size_t>(std::max(1, *maxLines))
                                     : std::numeric_limits<std::size_t>::max() - 1;
  Breaker breaker(*shaper_, text, font, maxWidth);
  // One line more than kept says whether anything is left out.
  std::vector<Line> lines = breaker.lines(limit + 1);
  const bool cut = lines.size() > limit;
  if (cut) {
    lines.resize(limit);
    lines.back() =
        breaker.cutLine(lines.back().start, lines.back().direction, metrics.ellipsisWidth);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Line& line = lines[i];
    // Each line is measured as it is drawn, shaped on its own; the cut one already was.
    if (!(cut && i + 1 == lines.size()) && !line.text.empty()) {
      line.width = shaper_->shape(line.text, font, line.direction)->width;
    }
    measured.width = std::max(measured.width, line.width);
    measured.lines.push_back(std::move(line.text));
    measured.directions.push_back(line.direction);
  }
  measured.truncated = cut;
  return measured;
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
