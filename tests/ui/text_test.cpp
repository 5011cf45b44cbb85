// Text on the real system font: wrapping within the offered width, line limits with a trailing
// ellipsis, a long word broken inside, the empty text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/text_measurer.hpp"
#include "ui_fixtures.hpp"

namespace platform::ui {
namespace {

// The sentence has single blanks only, which the rejoining test relies on: joining the wrapped
// lines with one blank must rebuild it exactly.
const std::string sentence = "The quick brown fox jumps over the lazy dog and keeps on running";
// The ellipsis is one character but three bytes in UTF-8, which is why a cut line's last three
// bytes are dropped further down to get its visible text.
constexpr const char* ellipsis = "…";

// The length check comes first, so compare is never handed a start before the text's beginning;
// for example, "ab" against the three-byte ellipsis is simply false.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An absent width lets the text grow without bound and an absent limit allows any number of lines;
// lines and truncated are the expected results.
struct TextCase {
  const char* name;
  std::string text;
  std::optional<double> width;
  std::optional<int> lineLimit;
  std::size_t lines;
  bool truncated;
};

// A single pass checks each case: line count, the truncated flag, an ellipsis exactly when
// truncated, the width bound, and that no line is empty or ends with a blank.
TEST(Text, LinesAndTruncation) {
  const std::vector<TextCase> cases{
      {"no limit wraps freely", sentence, 120, std::nullopt, 4, false},
      {"limit 2 cuts the second line", sentence, 120, 2, 2, true},
      {"limit 1 cuts the first line", sentence, 120, 1, 1, true},
      {"a text that fits its limit is not cut", "Short", 120, 2, 1, false},
      {"unbounded width keeps one line", sentence, std::nullopt, std::nullopt, 1, false},
      {"a long word breaks inside", "Supercalifragilisticexpialidocious", 60, std::nullopt, 4,
       false},
      {"a line break in the text ends a line", "one\ntwo", std::nullopt, std::nullopt, 2, false},
      {"without a width, a limit keeps whole lines", "one\ntwo", std::nullopt, 1, 1, true},
  };
  const Font font = Font::system(12, Font::Weight::semibold);
  const auto& measurer = testing::systemMeasurer();
  for (const auto& c : cases) {
    const auto measured = measurer.measure(c.text, font, c.width, c.lineLimit);
    ASSERT_EQ(measured.lines.size(), c.lines) << c.name;
    EXPECT_EQ(measured.truncated, c.truncated) << c.name;
    // back() is reached only after the assert above has matched the count, and each case expects
    // at least one line, so lines is never empty here.
    EXPECT_EQ(endsWith(measured.lines.back(), ellipsis), c.truncated) << c.name;
    if (c.width) {
      // The tiny allowance absorbs floating rounding in summed advances; beyond it, the widest
      // line must fit inside the offered width.
      EXPECT_LE(measured.width, *c.width + 1e-6) << c.name;
    }
    EXPECT_GT(measured.width, 0) << c.name;
    for (const auto& line : measured.lines) {
      EXPECT_FALSE(line.empty()) << c.name;
      // A wrapped line drops the blank it broke at, so no line may end with one.
      EXPECT_NE(line.back(), ' ') << c.name << ": trailing blank in \"" << line << "\"";
    }
  }
}

TEST(Text, WrapsAtWordBoundariesAndKeepsEveryWord) {
  const auto measured =
      testing::systemMeasurer().measure(sentence, Font::system(10), 90, std::nullopt);
  std::string rejoined;
  // Wrapping at a width of 90 must break only at blanks and lose no word, so re-inserting one
  // blank between lines gives back the input.
  for (const auto& line : measured.lines) rejoined += (rejoined.empty() ? "" : " ") + line;
  EXPECT_EQ(rejoined, sentence);
}

TEST(Text, CutLineKeepsTheStartOfTheRest) {
  const auto measured = testing::systemMeasurer().measure(sentence, Font::system(10), 90, 2);
  ASSERT_EQ(measured.lines.size(), 2u);
  const auto whole =
      testing::systemMeasurer().measure(sentence, Font::system(10), 90, std::nullopt);
  EXPECT_EQ(measured.lines[0], whole.lines[0]);
  // This drops the three UTF-8 bytes of the trailing ellipsis, leaving the visible part of the cut
  // second line, which must be a prefix of the uncut layout's second line.
  const std::string cut = measured.lines[1].substr(0, measured.lines[1].size() - 3);
  EXPECT_FALSE(cut.empty());
  EXPECT_EQ(whole.lines[1].substr(0, cut.size()), cut);
}

TEST(Text, EmptyTextHasNoWidthAndOneLineOfHeight) {
  const auto measured = testing::systemMeasurer().measure("", Font::system(13), 100, std::nullopt);
  EXPECT_TRUE(measured.lines.empty());
  EXPECT_EQ(measured.width, 0);
  // An empty text still reports a line height, larger than its 13-point size, and the layout below
  // uses it as the text's height.
  EXPECT_GT(measured.lineHeight, 13);

  // In a 170 by 170 widget, the empty text is one node of zero width but one line tall.
  const auto layout = layoutWidget(testing::T("").font(Font::system(13)), {170, 170}, {});
  ASSERT_EQ(layout.nodes.size(), 1u);
  EXPECT_EQ(layout.nodes[0].frame.width, 0);
  EXPECT_EQ(layout.nodes[0].frame.height, measured.lineHeight);
}

TEST(Text, BytesThatAreNotUTF8AreShownReplaced) {
  const auto measured =
      testing::systemMeasurer().measure("ab\xff\xfe cd", Font::system(10), 100, std::nullopt);
  ASSERT_EQ(measured.lines.size(), 1u);
  // Each of the two invalid bytes becomes its own U+FFFD, and the valid bytes on both sides are
  // kept.
  EXPECT_EQ(measured.lines[0], "ab\uFFFD\uFFFD cd");
}

// A measurement reads a text only as far as the lines asked for reach; in a layout, a text
// without a line limit is measured only as far as the widget's height.
TEST(Text, LongTextsAreShapedOnlyAsFarAsAsked) {
  std::string words;
  while (words.size() < 4'000'000) words += "lorem ipsum dolor ";
  std::string lines;
  while (lines.size() < 200'000) lines += "a\n";
  const struct {
    const char* name;
    std::string text;
    std::optional<double> width;
    std::optional<int> limit;
    std::size_t lines;
  } cases[] = {
      {"4 MB of words, two lines", words, 120, 2, 2},
      {"4 MB of words, no width", words, std::nullopt, 1, 1},
      {"4 MB in one word", std::string(4'000'000, 'x'), 120, 2, 2},
      {"4 MB in one word, no width", std::string(4'000'000, 'x'), std::nullopt, 1, 1},
      {"100,000 line breaks", std::string(100'000, '\n'), 120, 3, 3},
      {"100,000 short lines", lines, 120, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh measurer, so charactersShaped counts only that case's work.
    const SystemTextMeasurer measurer;
    const auto measured = measurer.measure(c.text, Font::system(12), c.width, c.limit);
    EXPECT_EQ(measured.lines.size(), c.lines);
    EXPECT_TRUE(measured.truncated);
    // Fewer than 20,000 shaped characters out of megabytes of input shows that shaping stopped
    // once the asked lines were filled.
    EXPECT_LT(measurer.charactersShaped(), 20'000u);
  }
  // No line limit is given here, so the 170-point widget height alone must stop the shaping.
  const SystemTextMeasurer measurer;
  const auto layout =
      layoutWidget(testing::T(words).font(Font::system(10)), {170, 170}, {}, measurer);
  ASSERT_EQ(layout.nodes.size(), 1u);
  EXPECT_LE(layout.nodes[0].frame.height, 170);
  EXPECT_TRUE(layout.nodes[0].truncated);
  EXPECT_LT(measurer.charactersShaped(), 20'000u);
}

// A run of blanks wider than the line hangs past its end as trailing blanks do, however long:
// the line ends with the run (or is the run alone, drawn empty) and the text goes on after it.
TEST(Text, RunsOfBlanksWiderThanALineEndIt) {
  const std::string tabs(1'000'000, '\t');
  const std::string spaces(1'000'000, ' ');
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"tabs before a word", tabs + "word", {"", "word"}},
      {"spaces between words", "Hello" + spaces + "World", {"Hello", "World"}},
      {"tabs and spaces mixed", "Hello" + tabs + spaces + "World", {"Hello", "World"}},
      {"a line break right after the run", "Hello" + tabs + "\nWorld", {"Hello", "World"}},
      {"a run that ends the text", "Hello" + spaces, {"Hello"}},
      {"a run that is the whole text", tabs, {""}},
      {"a short run stays in its line", "a b", {"a b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SystemTextMeasurer measurer;
    const auto measured = measurer.measure(c.text, Font::system(12), 120, std::nullopt);
    // A run after a word ends that word's line and makes no line of its own; only a run at the
    // very start leaves an empty first line, as "tabs before a word" shows.
    EXPECT_EQ(measured.lines, c.lines);
    EXPECT_FALSE(measured.truncated);
    // Fewer than 100 shaped characters for a run of a million means the run is skipped, not shaped
    // one blank at a time.
    EXPECT_LT(measurer.charactersShaped(), 100u);
  }
}

TEST(Text, HeavierAndLargerFontsAreWider) {
  const auto& measurer = testing::systemMeasurer();
  const auto regular = measurer.measure("Agent tasks", Font::system(12), std::nullopt, 1).width;
  const auto bold =
      measurer.measure("Agent tasks", Font::system(12, Font::Weight::bold), std::nullopt, 1).width;
  const auto larger = measurer.measure("Agent tasks", Font::system(24), std::nullopt, 1).width;
  EXPECT_GT(bold, regular);
  // Twice the point size must give twice the width, within half a point.
  EXPECT_NEAR(larger, 2 * regular, 0.5);
}

TEST(Text, LayoutHonoursLineLimitsAndOfferedHeight) {
  // Measuring the empty text yields the 10-point line height that every expected frame height
  // below is built from.
  const auto lineHeight =
      testing::systemMeasurer().measure("", Font::system(10), {}, {}).lineHeight;
  struct Case {
    AnyView view;
    std::size_t lines;
  };
  const std::vector<Case> cases{
      {testing::T(sentence).lineLimit(2), 2},
      {testing::T(sentence).lineLimit(1), 1},
      {testing::T(sentence), 4},
      // Offered two lines' height, an unlimited text shows two, cut.
      {testing::T(sentence).frame(100, 2 * lineHeight + 1, Alignment::topLeading), 2},
  };
  for (const auto& c : cases) {
    // Each case gets the 10-point font and a 100 by 200 top-leading frame; in the fourth case, the
    // inner frame of two lines' height plus one point is what stops the text at two lines.
    const auto layout = layoutWidget(
        c.view.font(Font::system(10)).frame(100, 200, Alignment::topLeading), {100, 200}, {});
    const auto texts = testing::nodesOf(layout, DrawnNode::Type::text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->lines.size(), c.lines);
    // The text's frame is exactly its drawn lines' height, so two lines give 2 × lineHeight with
    // nothing added.
    EXPECT_DOUBLE_EQ(texts[0]->frame.height, static_cast<double>(c.lines) * lineHeight);
  }
}

}  // namespace
}  // namespace platform::ui
