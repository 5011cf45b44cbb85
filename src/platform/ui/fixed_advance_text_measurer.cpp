// A font-free measurer: every character one advance wide, words broken at spaces. It gives
// layout tests exact figures and keeps them independent of the installed fonts.
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/text_measurer.hpp"

namespace platform::ui {

namespace {

// Slack in every width comparison, so that a line of exactly n advances still fits when n ×
// advance comes out a hair above the maximum width after rounding.
constexpr double epsilon = 1e-6;

// The text's code points, each as its UTF-8 bytes.
std::vector<std::string> codePoints(std::string_view text) {
  std::vector<std::string> points;
  // The lead byte sets the length: 0xf0 and above four bytes, 0xe0 three, 0xc0 two, anything else
  // one, so "é" is one point and one advance. `substr` stops at the text's end, so a sequence cut
  // short there yields a shorter string.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xf0) {
      length = 4;
    } else if (lead >= 0xe0) {
      length = 3;
    } else if (lead >= 0xc0) {
      length = 2;
    }
    points.emplace_back(text.substr(i, length));
    i += length;
  }
  return points;
}

using Line = std::vector<std::string>;

std::string joined(const Line& line) {
  std::string text;
  for (const auto& point : line) text += point;
  return text;
}

// Spaces left at a line's end must not count towards its width or sit before an ellipsis.
void trimTrailingBlanks(Line& line) {
  while (!line.empty() && line.back() == " ") line.pop_back();
}

}  // namespace

MeasuredText FixedAdvanceTextMeasurer::measure(std::string_view text, const Font& font,
                                               std::optional<double> maxWidth,
                                               std::optional<int> maxLines) const {
  // `advance_` and `lineHeight_` are per point of font size: both scale with `font.size`. Empty
  // text yields no lines and zero width, but still a line height.
  const double advance = advance_ * font.size;
  MeasuredText measured;
  measured.lineHeight = lineHeight_ * font.size;
  if (text.empty()) return measured;

  auto fits = [&](std::size_t count) {
    // Counts are in code points; with no maximum width everything fits.
    return !maxWidth || static_cast<double>(count) * advance <= *maxWidth + epsilon;
  };

  std::vector<Line> lines;
  Line paragraph;
  // Greedy wrap of one paragraph. Spaces only end words and words are rejoined with one space, so
  // runs of spaces collapse and leading spaces vanish. Each paragraph adds at least one line, so
  // "a\n\nb" gives three.
  auto breakParagraph = [&] {
    Line line;
    Line word;
    auto flushWord = [&] {
      Line candidate = line;
      if (!candidate.empty()) candidate.push_back(" ");
      candidate.insert(candidate.end(), word.begin(), word.end());
      if (fits(candidate.size())) {
        line = std::move(candidate);
      } else {
        if (!line.empty()) lines.push_back(line);
        line.clear();
        // A word wider than the line breaks inside, at least one character a line.
        while (!fits(word.size()) && word.size() > 1) {
          // Example at three advances wide: "abcdefg" becomes "abc", "def", and "g" stays as the
          // open line. `take` starts at 1, so even below one advance each line gets a character.
          std::size_t take = 1;
          while (take < word.size() && fits(take + 1)) ++take;
          lines.emplace_back(word.begin(), word.begin() + static_cast<long>(take));
          word.erase(word.begin(), word.begin() + static_cast<long>(take));
        }
        line = word;
      }
      word.clear();
    };
    for (const auto& point : paragraph) {
      if (point == " ") {
        if (!word.empty()) flushWord();
      } else {
        word.push_back(point);
      }
    }
    if (!word.empty()) flushWord();
    lines.push_back(line);
    paragraph.clear();
  };
  // A trailing "\n" leaves an empty last paragraph, hence an empty last line.
  for (const auto& point : codePoints(text)) {
    if (point == "\n") {
      breakParagraph();
    } else {
      paragraph.push_back(point);
    }
  }
  breakParagraph();

  // A line limit below 1 counts as 1. Every line from the last kept one on is merged into `rest`,
  // which then refills the last line.
  if (maxLines && static_cast<int>(lines.size()) > std::max(1, *maxLines)) {
    const auto kept = static_cast<std::size_t>(std::max(1, *maxLines));
    Line rest;
    for (std::size_t i = kept - 1; i < lines.size(); ++i) {
      if (!rest.empty()) rest.push_back(" ");
      rest.insert(rest.end(), lines[i].begin(), lines[i].end());
    }
    // Without a width only line breaks in the text end lines: the last kept line stays whole.
    Line last = maxWidth ? Line{} : lines[kept - 1];
    lines.resize(kept - 1);
    if (maxWidth) {
      for (const auto& point : rest) {
        // Leaves room for the next point plus the ellipsis: at five advances, "hello world" gives
        // "hell…".
        if (!fits(last.size() + 2)) break;
        last.push_back(point);
      }
    }
    trimTrailingBlanks(last);
    last.push_back("…");
    lines.push_back(last);
    measured.truncated = true;
  }

  for (auto& line : lines) {
    trimTrailingBlanks(line);
    measured.width = std::max(measured.width, static_cast<double>(line.size()) * advance);
    measured.lines.push_back(joined(line));
  }
  // Every line is reported left to right; no direction analysis is done.
  measured.directions.assign(measured.lines.size(), TextDirection::leftToRight);
  return measured;
}

}  // namespace platform::ui
