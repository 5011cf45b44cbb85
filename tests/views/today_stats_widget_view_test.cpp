// Today's counters: the small rows, the grid's order and columns, and the exact review figure.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "fixtures.hpp"
#include "views/today_stats_widget_view.hpp"

namespace tarnix {
namespace {

using namespace fixtures;
using namespace platform::ui;

// voice, created, completions, failures, review comments
const TarnixWidgetTodayStats sample(12, 4, 7, 1, 2);

// Frames the view with the "Today" header and passes no widget link.
WidgetLayout layOutStats(const TarnixWidgetTodayStats& stats, WidgetFamily family) {
  return layOut(TarnixTodayStatsWidgetView(stats), family, "Today");
}

// The sample (12, 4, 7, 1, 2) gives the rows "4" for agents (created tasks), "12" for voice, and
// "3" for review, which is 1 failure plus 2 review comments.
TEST(TodayStatsView, SmallShowsThreeRowsNumberBesideLabel) {
  const auto layout = layOutStats(sample, WidgetFamily::systemSmall);
  const auto texts = contentTexts(layout);
  // Completions are not shown here; the review figure is failures plus review comments.
  EXPECT_EQ(contentStrings(layout),
            (std::vector<std::string>{"4", "Agents", "12", "Voice", "3", "Review"}));
  ASSERT_EQ(texts.size(), 6u);
  // Texts alternate number then label, so row r's number is texts[2r] and its label is
  // texts[2r+1].
  for (std::size_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const auto& number = texts[2 * row];
    const auto& label = texts[2 * row + 1];
    EXPECT_EQ(number.font, Font::system(20, Font::Weight::bold));
    EXPECT_EQ(number.style, ShapeStyle(HierarchicalShapeStyle::primary));
    EXPECT_EQ(label.font, Font::system(11, Font::Weight::medium));
    EXPECT_EQ(label.style, ShapeStyle(HierarchicalShapeStyle::secondary));
    EXPECT_DOUBLE_EQ(number.frame.x, 14);
    // The label starts past the number's trailing edge and is centred on it vertically, which puts
    // number and label on one line side by side.
    EXPECT_GT(label.frame.x, trailingOf(number.frame));
    EXPECT_NEAR(centreOf(label.frame).y, centreOf(number.frame).y, 0.01);
    if (row > 0) {
      // Each row's number starts 8 below the previous row's number. That number is the row's
      // tallest text, so the gap is measured from it.
      EXPECT_NEAR(number.frame.y, bottomOf(texts[2 * row - 2].frame) + 8, 0.01);
    }
  }
  EXPECT_TRUE(linkURLs(layout).empty());
}

// The four tiles fill the grid row by row in the order agent tasks 4, completed 7, voice 12, needs
// review 3.
TEST(TodayStatsView, GridFillsTwoColumnsRowByRowInMediumAndLarge) {
  for (const auto family : {WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
    SCOPED_TRACE(familyLabel(family));
    const auto layout = layOutStats(sample, family);
    EXPECT_EQ(contentStrings(layout),
              (std::vector<std::string>{"4", "Agent tasks", "7", "Completed", "12", "Voice", "3",
                                        "Needs review"}));
    const auto texts = contentTexts(layout);
    ASSERT_EQ(texts.size(), 8u);
    // The width left after two 14-point insets and an 8-point gap, halved. On the 364-wide medium
    // widget this is (364 − 28 − 8) / 2 = 164, so the second column starts at 14 + 164 + 8 = 186.
    const double columnWidth = (layout.size.width - 2 * 14 - 8) / 2;
    for (std::size_t tile = 0; tile < 4; ++tile) {
      SCOPED_TRACE(tile);
      const auto& number = texts[2 * tile];
      const auto& label = texts[2 * tile + 1];
      EXPECT_EQ(number.font, Font::system(22, Font::Weight::bold));
      EXPECT_EQ(number.style, ShapeStyle(HierarchicalShapeStyle::primary));
      EXPECT_EQ(label.font, Font::system(10, Font::Weight::medium));
      EXPECT_EQ(label.style, ShapeStyle(HierarchicalShapeStyle::secondary));
      EXPECT_EQ(label.lines.size(), 1u);
      // Each tile keeps its content at the leading edge of its column.
      const double columnX = tile % 2 == 0 ? 14 : 14 + columnWidth + 8;
      EXPECT_NEAR(number.frame.x, columnX, 0.01);
      EXPECT_NEAR(label.frame.x, columnX, 0.01);
      // In each tile the label keeps one line and sits 3 below its number.
      EXPECT_NEAR(label.frame.y, bottomOf(number.frame) + 3, 0.01);
    }
    // Two tiles per row, the second row 10 below the first.
    EXPECT_DOUBLE_EQ(texts[0].frame.y, texts[2].frame.y);
    EXPECT_DOUBLE_EQ(texts[4].frame.y, texts[6].frame.y);
    EXPECT_NEAR(texts[4].frame.y, bottomOf(texts[1].frame) + 10, 0.01);
  }
}

// Medium and large must match in both text and frames, so the extra height of the large family is
// never used to spread the grid.
TEST(TodayStatsView, MediumAndLargeDrawTheSameGrid) {
  const auto medium = contentTexts(layOutStats(sample, WidgetFamily::systemMedium));
  const auto large = contentTexts(layOutStats(sample, WidgetFamily::systemLarge));
  ASSERT_EQ(medium.size(), large.size());
  for (std::size_t i = 0; i < medium.size(); ++i) {
    EXPECT_EQ(*medium[i].text, *large[i].text);
    EXPECT_EQ(medium[i].frame, large[i].frame);
  }
}

// Counters print as given, negatives included. The review figure is summed without wrapping at the
// 64-bit range. For example, max + max prints 18446744073709551614, and max + 1 prints
// 9223372036854775808 rather than wrapping to a negative.
TEST(TodayStatsView, CountersAreShownExactlyIncludingZeroNegativeAndBeyondTheCounterRange) {
  const struct {
    TarnixWidgetTodayStats stats;
    std::vector<std::string> small;  // agents, voice, review
    std::vector<std::string> grid;   // agent tasks, completed, voice, needs review
  } cases[] = {
      {zeroStats(), {"0", "0", "0"}, {"0", "0", "0", "0"}},
      {TarnixWidgetTodayStats(-12, -4, -7, -1, -2), {"-4", "-12", "-3"}, {"-4", "-7", "-12", "-3"}},
      {TarnixWidgetTodayStats(0, 0, 0, -5, 2), {"0", "0", "-3"}, {"0", "0", "0", "-3"}},
      {TarnixWidgetTodayStats(maxCounter, minCounter, maxCounter, maxCounter, minCounter),
       {"-9223372036854775808", "9223372036854775807", "-1"},
       {"-9223372036854775808", "9223372036854775807", "9223372036854775807", "-1"}},
      {TarnixWidgetTodayStats(0, 0, 0, maxCounter, maxCounter),
       {"0", "0", "18446744073709551614"},
       {"0", "0", "0", "18446744073709551614"}},
      {TarnixWidgetTodayStats(0, 0, 0, minCounter, minCounter),
       {"0", "0", "-18446744073709551616"},
       {"0", "0", "0", "-18446744073709551616"}},
      {TarnixWidgetTodayStats(0, 0, 0, maxCounter, 1),
       {"0", "0", "9223372036854775808"},
       {"0", "0", "0", "9223372036854775808"}},
      {TarnixWidgetTodayStats(0, 0, 0, -1, minCounter),
       {"0", "0", "-9223372036854775809"},
       {"0", "0", "0", "-9223372036854775809"}},
      {TarnixWidgetTodayStats(0, 0, 0, minCounter, 0),
       {"0", "0", "-9223372036854775808"},
       {"0", "0", "0", "-9223372036854775808"}},
  };
  for (const auto& c : cases) {
    for (const auto family : allFamilies) {
      // The trace shows the two summands so that a wrong review figure can be told apart from a
      // misplaced counter.
      SCOPED_TRACE(familyLabel(family) + " " + std::to_string(c.stats.agentFailures()) + " + " +
                   std::to_string(c.stats.logReviewComments()));
      const auto texts = contentTexts(layOutStats(c.stats, family));
      const bool small = family == WidgetFamily::systemSmall;
      const auto& expected = small ? c.small : c.grid;
      std::vector<std::string> numbers;
      // Numbers are the even-indexed texts in both layouts, because each counter is followed by
      // its label.
      for (std::size_t i = 0; i < texts.size(); i += 2) numbers.emplace_back(*texts[i].text);
      EXPECT_EQ(numbers, expected);
    }
  }
}

}  // namespace
}  // namespace tarnix
