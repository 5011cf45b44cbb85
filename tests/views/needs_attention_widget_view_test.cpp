// The needs-attention list: row limits, details, each row's link and what never matters.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "views/needs_attention_widget_view.hpp"

namespace tarnix {
namespace {

using namespace fixtures;
using namespace platform::ui;
using Kind = TarnixWidgetAttentionItem::Kind;

// Wraps the view in the shared container with the "Review Items" header and the logs deep link as
// the widget link, the same framing the app gives it. The content helpers used below then leave
// the header out, as the empty-list test's expected strings show.
WidgetLayout layOutItems(const TarnixWidgetSnapshot& snapshot, WidgetFamily family) {
  return layOut(TarnixNeedsAttentionWidgetView(snapshot), family, "Review Items", logsDeepLink());
}

// Seven items are more than any family shows, so each case checks where the list is cut. Small and
// medium stop at three rows, large at five, and the rows keep the vector's order.
TEST(NeedsAttentionView, ShowsTheFirstItemsUpToTheFamilysLimitInArrayOrder) {
  std::vector<TarnixWidgetAttentionItem> items;
  for (int i = 1; i <= 7; ++i) items.push_back(item("Item " + std::to_string(i), "detail"));
  const struct {
    WidgetFamily family;
    std::vector<std::string> texts;
  } cases[] = {
      // The small family shows titles only, even for items with a detail.
      {WidgetFamily::systemSmall, {"Item 1", "Item 2", "Item 3"}},
      {WidgetFamily::systemMedium, {"Item 1", "detail", "Item 2", "detail", "Item 3", "detail"}},
      {WidgetFamily::systemLarge,
       {"Item 1", "detail", "Item 2", "detail", "Item 3", "detail", "Item 4", "detail", "Item 5",
        "detail"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(familyLabel(c.family));
    const auto layout = layOutItems(snapshot({}, items), c.family);
    EXPECT_EQ(contentStrings(layout), c.texts);
    EXPECT_EQ(linkURLs(layout).size(), c.family == WidgetFamily::systemLarge ? 5u : 3u);
  }
}

// The three items cover a non-empty detail, an empty-string detail and no detail at all. Medium
// and large draw "" as its own text under "Empty", so a present but empty detail still counts,
// while "Without" gets no second text. Small drops every detail.
TEST(NeedsAttentionView, DetailOnlyOutsideSmallAndWheneverPresentEvenEmpty) {
  const auto items =
      std::vector{item("With", "Grant access in Settings"), item("Empty", ""), item("Without")};
  const struct {
    WidgetFamily family;
    std::vector<std::string> texts;
  } cases[] = {
      {WidgetFamily::systemSmall, {"With", "Empty", "Without"}},
      {WidgetFamily::systemMedium, {"With", "Grant access in Settings", "Empty", "", "Without"}},
      {WidgetFamily::systemLarge, {"With", "Grant access in Settings", "Empty", "", "Without"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(familyLabel(c.family));
    EXPECT_EQ(contentStrings(layOutItems(snapshot({}, items), c.family)), c.texts);
  }
}

// In the large family the first item has a detail and the second has none, which gives three texts
// and one link per row.
TEST(NeedsAttentionView, RowTreeFontsStylesAndSpacing) {
  const auto layout =
      layOutItems(snapshot({}, {item("Calendar access", "Needed for reminders"), item("Second")}),
                  WidgetFamily::systemLarge);
  const auto texts = contentTexts(layout);
  const auto links = nodesOf(layout, DrawnNode::Type::link);
  ASSERT_EQ(texts.size(), 3u);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(texts[0].font, Font::system(12, Font::Weight::semibold));
  EXPECT_EQ(texts[0].style, ShapeStyle(HierarchicalShapeStyle::primary));
  EXPECT_EQ(texts[1].font, Font::system(10, Font::Weight::regular));
  EXPECT_EQ(texts[1].style, ShapeStyle(HierarchicalShapeStyle::secondary));
  // Title and detail both start at the 14-point inset. The detail sits 3 below its title, and each
  // row's link frame starts 8 below the previous row's.
  EXPECT_DOUBLE_EQ(texts[0].frame.x, 14);
  EXPECT_DOUBLE_EQ(texts[1].frame.x, 14);
  EXPECT_NEAR(texts[1].frame.y, bottomOf(texts[0].frame) + 3, 0.01);
  EXPECT_NEAR(links[1].frame.y, bottomOf(links[0].frame) + 8, 0.01);
  // The rows draw no circle of their own in the content area.
  EXPECT_TRUE(contentCircles(layout).empty());
}

// The text is far wider than a medium row. The title keeps one line and the detail two, and each
// has its truncated flag set and ends its last kept line with an ellipsis.
TEST(NeedsAttentionView, LongTitleIsCutToOneLineAndDetailToTwo) {
  const std::string longText =
      "The permission to read the calendar was withdrawn and reminders can no longer be set";
  const auto texts = contentTexts(layOutItems(
      snapshot({}, {item(longText, longText + " " + longText)}), WidgetFamily::systemMedium));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(texts[0].truncated);
  ASSERT_EQ(texts[0].lines.size(), 1u);
  EXPECT_TRUE(texts[0].lines[0].ends_with("…")) << texts[0].lines[0];
  EXPECT_TRUE(texts[1].truncated);
  ASSERT_EQ(texts[1].lines.size(), 2u);
  EXPECT_TRUE(texts[1].lines[1].ends_with("…")) << texts[1].lines[1];
}

// The first item has no URL and must fall back to the logs link. The second checks that an https
// URL keeps its query and fragment exactly. The third uses the app's own scheme.
TEST(NeedsAttentionView, RowOpensItsOwnLinkOrTheLogsAndElsewhereTheWidgetLink) {
  const std::string links[] = {"tarnix://logs", "https://example.com/help?topic=calendar#access",
                               "tarnix://agent/5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B"};
  const auto items = std::vector{item("No link"), item("Elsewhere", "help", url(links[1])),
                                 item("Agent", std::nullopt, url(links[2]))};
  for (const auto family : allFamilies) {
    SCOPED_TRACE(familyLabel(family));
    const auto layout = layOutItems(snapshot({}, items), family);
    const auto rows = nodesOf(layout, DrawnNode::Type::link);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(rows[i].url->absoluteString(), links[i]);
      // A tap at a row's centre must open that row's own link, not the widget link.
      EXPECT_EQ(tapAt(layout, centreOf(rows[i].frame)), links[i]);
    }
    // The fallback must equal the logs deep link itself, not only print the same string.
    EXPECT_EQ(*rows[0].url, logsDeepLink());
    // 5 points above the bottom edge lies below every row, so the tap reaches the container's
    // widget link, which here is also the logs link.
    EXPECT_EQ(tapAt(layout, {layout.size.width / 2, layout.size.height - 5}), "tarnix://logs");
  }
}

// Both items share id 4242, yet both rows are drawn, each with its own URL. Rows are therefore
// neither merged nor keyed by id.
TEST(NeedsAttentionView, ItemsSharingAnIdAreAllDrawnWithTheirOwnLinks) {
  const auto id = uuidNumber(4242);
  const auto layout = layOutItems(
      snapshot({}, {item("First", std::nullopt, url("tarnix://logs/1"), Kind::flaggedLog, id),
                    item("Second", std::nullopt, url("tarnix://logs/2"), Kind::flaggedLog, id)}),
      WidgetFamily::systemMedium);
  EXPECT_EQ(contentStrings(layout), (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(linkURLs(layout), (std::vector<std::string>{"tarnix://logs/1", "tarnix://logs/2"}));
}

// A snapshot with an agent but no items still shows the empty message and draws no row links. Its
// strings equal those of TarnixWidgetSnapshot::empty(), so agents never count toward this list.
TEST(NeedsAttentionView, EmptyListShowsTheMessageInEveryFamily) {
  for (const auto family : allFamilies) {
    SCOPED_TRACE(familyLabel(family));
    const auto layout = layOutItems(snapshot({agent("an agent elsewhere")}), family);
    EXPECT_EQ(
        contentStrings(layout),
        (std::vector<std::string>{"Nothing to review", "Open Tarnix to update this widget."}));
    EXPECT_TRUE(linkURLs(layout).empty());
    EXPECT_EQ(contentStrings(layOutItems(TarnixWidgetSnapshot::empty(), family)),
              contentStrings(layout));
  }
}

// Kinds, dates, privacy switches, the memory summary, agents and counters change nothing drawn.
TEST(NeedsAttentionView, NothingButTheItemsTextsAndLinksChangesTheWidget) {
  const auto id = uuidNumber(5000);
  // Every item built here has the same id, title, detail and no link. Only its kind and creation
  // date vary.
  const auto shown = [&](Kind kind, Date createdAt) {
    return TarnixWidgetAttentionItem(id, kind, "Look at this", "detail", createdAt, std::nullopt);
  };
  const auto reference = snapshot({}, {shown(Kind::staleSnapshot, instant())});
  // The three variants differ from the reference by kind, by a later date, and by agents,
  // counters, privacy switches, a memory summary and a date all at once.
  const TarnixWidgetSnapshot others[] = {
      snapshot({}, {shown(Kind::failedAgent, instant())}),
      snapshot({}, {shown(Kind::missingCredential, instant(5))}),
      snapshot({agent("a")}, {shown(Kind::staleSnapshot, instant())},
               TarnixWidgetTodayStats(1, 2, 3, 4, 5),
               TarnixWidgetPrivacySettings(false, true, true, true), "memory", instant(0)),
  };
  for (const auto family : allFamilies) {
    SCOPED_TRACE(familyLabel(family));
    // The whole serialised node list is compared, so any drawn difference between the snapshots
    // would fail the test.
    const auto expected = layoutNodesJSON(layOutItems(reference, family));
    for (const auto& other : others) {
      EXPECT_EQ(layoutNodesJSON(layOutItems(other, family)), expected);
    }
  }
}

}  // namespace
}  // namespace tarnix
