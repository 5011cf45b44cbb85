// The active-agents list: row limits, captions, status colours, rows' links and what never matters.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "views/active_agents_widget_view.hpp"

namespace tarnix {
namespace {

using namespace fixtures;
using namespace platform::ui;

// Frames the view in the container titled "Active Agents", using the default agents deep link and
// the shared system measurer from the fixtures.
WidgetLayout layOutAgents(const TarnixWidgetSnapshot& snapshot, WidgetFamily family) {
  return layOut(TarnixActiveAgentsWidgetView(snapshot), family, "Active Agents");
}

// Titles run "Agent 1" to "Agent n"; each agent() call draws a new id from its static counter, so
// ids differ across every call in the program.
std::vector<TarnixWidgetAgentSummary> numberedAgents(int count) {
  std::vector<TarnixWidgetAgentSummary> agents;
  for (int i = 1; i <= count; ++i) agents.push_back(agent("Agent " + std::to_string(i)));
  return agents;
}

// From seven agents, small shows the first two, medium three and large five, always taken from the
// front of the array.
TEST(ActiveAgentsView, ShowsTheFirstAgentsUpToTheFamilysLimitInArrayOrder) {
  const auto agents = numberedAgents(7);
  const struct {
    WidgetFamily family;
    std::vector<std::string> titles;
  } cases[] = {
      {WidgetFamily::systemSmall, {"Agent 1", "Agent 2"}},
      {WidgetFamily::systemMedium, {"Agent 1", "Agent 2", "Agent 3"}},
      {WidgetFamily::systemLarge, {"Agent 1", "Agent 2", "Agent 3", "Agent 4", "Agent 5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(familyLabel(c.family));
    const auto layout = layOutAgents(snapshot(agents), c.family);
    // Nothing but the rows: no "and 2 more" or similar.
    EXPECT_EQ(contentStrings(layout), c.titles);
    // Each expected link is built from the id of the agent at the same index, so order as well as
    // count is checked.
    std::vector<std::string> expectedLinks;
    for (std::size_t i = 0; i < c.titles.size(); ++i) {
      expectedLinks.push_back(agentDeepLink(agents[i].id()).absoluteString());
    }
    EXPECT_EQ(linkURLs(layout), expectedLinks);
    // Each shown row has one status dot.
    EXPECT_EQ(contentCircles(layout).size(), c.titles.size());
  }
}

TEST(ActiveAgentsView, FewerAgentsThanTheLimitAreAllShown) {
  const auto layout = layOutAgents(snapshot(numberedAgents(1)), WidgetFamily::systemLarge);
  EXPECT_EQ(contentStrings(layout), std::vector<std::string>{"Agent 1"});
}

// Small shows titles only, and its two-row limit cuts "Without". Medium and large draw a caption
// whenever one is present, so the empty "" caption still appears as its own text, while an absent
// caption adds nothing.
TEST(ActiveAgentsView, CaptionOnlyOutsideSmallAndWheneverPresentEvenEmpty) {
  const auto agents = std::vector{agent("With", "Running", "Drafting the reply"),
                                  agent("Empty", "Running", ""), agent("Without")};
  const struct {
    WidgetFamily family;
    std::vector<std::string> texts;
  } cases[] = {
      {WidgetFamily::systemSmall, {"With", "Empty"}},
      {WidgetFamily::systemMedium, {"With", "Drafting the reply", "Empty", "", "Without"}},
      {WidgetFamily::systemLarge, {"With", "Drafting the reply", "Empty", "", "Without"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(familyLabel(c.family));
    const auto layout = layOutAgents(snapshot(agents), c.family);
    EXPECT_EQ(contentStrings(layout), c.texts);
  }
}

TEST(ActiveAgentsView, RowTreeFontsStylesAndSpacing) {
  const auto layout =
      layOutAgents(snapshot({agent("Summarise inbox", "Done", "Two of five"), agent("Second")}),
                   WidgetFamily::systemMedium);
  const auto texts = contentTexts(layout);
  const auto dots = contentCircles(layout);
  const auto links = nodesOf(layout, DrawnNode::Type::link);
  // The three texts are the first title, its caption and the second title, since the second agent
  // has no caption.
  ASSERT_EQ(texts.size(), 3u);
  ASSERT_EQ(dots.size(), 2u);
  ASSERT_EQ(links.size(), 2u);
  const auto& title = texts[0];
  const auto& caption = texts[1];

  // The title takes primary from the link rather than the link colour; the caption keeps its own.
  EXPECT_EQ(title.font, Font::system(12, Font::Weight::semibold));
  EXPECT_EQ(title.style, ShapeStyle(HierarchicalShapeStyle::primary));
  EXPECT_EQ(caption.font, Font::system(10, Font::Weight::regular));
  EXPECT_EQ(caption.style, ShapeStyle(HierarchicalShapeStyle::secondary));

  // The dot is 7 by 7 at x 14. The title starts 6 points after the dot's trailing edge and is
  // centred on it. The caption returns to x 14, 3 points below the lower of title and dot, and the
  // next row's link starts 8 points below the previous one.
  EXPECT_DOUBLE_EQ(dots[0].frame.width, 7);
  EXPECT_DOUBLE_EQ(dots[0].frame.height, 7);
  EXPECT_DOUBLE_EQ(dots[0].frame.x, 14);
  EXPECT_NEAR(title.frame.x, trailingOf(dots[0].frame) + 6, 0.01);
  EXPECT_NEAR(centreOf(dots[0].frame).y, centreOf(title.frame).y, 0.01);
  EXPECT_DOUBLE_EQ(caption.frame.x, 14);
  EXPECT_NEAR(caption.frame.y, std::max(bottomOf(title.frame), bottomOf(dots[0].frame)) + 3, 0.01);
  EXPECT_NEAR(links[1].frame.y, bottomOf(links[0].frame) + 8, 0.01);
}

TEST(ActiveAgentsView, LongTitleIsCutToOneLineAndCaptionToTwo) {
  const std::string longText =
      "Reconcile every invoice of the quarter against the bank statements and flag the gaps";
  const auto layout =
      layOutAgents(snapshot({agent(longText, "Running", longText + " " + longText)}),
                   WidgetFamily::systemMedium);
  const auto texts = contentTexts(layout);
  ASSERT_EQ(texts.size(), 2u);
  // The node keeps the full string in text; only its drawn lines are cut.
  EXPECT_EQ(*texts[0].text, longText);
  EXPECT_TRUE(texts[0].truncated);
  ASSERT_EQ(texts[0].lines.size(), 1u);
  EXPECT_TRUE(texts[0].lines[0].ends_with("…")) << texts[0].lines[0];
  EXPECT_TRUE(texts[1].truncated);
  ASSERT_EQ(texts[1].lines.size(), 2u);
  // The caption, twice the long text, is allowed two lines, and the second ends with the ellipsis.
  EXPECT_TRUE(texts[1].lines[1].ends_with("…")) << texts[1].lines[1];
}

// Only the exact strings "Done", "Needs review" and "Running" get green, red and cyan. Any change
// in case, a leading or trailing blank, another word or the empty string falls back to yellow.
TEST(ActiveAgentsView, StatusColoursMatchTheWholeStatusExactly) {
  const struct {
    std::string status;
    Color color;
  } cases[] = {
      {"Done", Color::green},      {"Needs review", Color::red}, {"Running", Color::cyan},
      {"done", Color::yellow},     {"running", Color::yellow},   {"Done ", Color::yellow},
      {" Running", Color::yellow}, {"Running ", Color::yellow},  {"Needs Review", Color::yellow},
      {"Failed", Color::yellow},   {"", Color::yellow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.status + "'");
    // The small family is enough here, since one agent always fits.
    const auto layout =
        layOutAgents(snapshot({agent("Task", c.status)}), WidgetFamily::systemSmall);
    const auto dots = contentCircles(layout);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].color, c.color);
    // The status itself is never drawn.
    EXPECT_EQ(contentStrings(layout), std::vector<std::string>{"Task"});
  }
}

TEST(ActiveAgentsView, RowOpensItsAgentInUpperCaseAndElsewhereTheWidgetLink) {
  // The id is written in lower case, while the expected link below is in upper case.
  const auto id = uuid("5f0c8a2e-3b1d-4c6e-9a7f-2d4b6e8c0a1b");
  for (const auto family : allFamilies) {
    SCOPED_TRACE(familyLabel(family));
    const auto layout = layOutAgents(snapshot({agent("Task", "Running", "caption", id)}), family);
    const auto links = nodesOf(layout, DrawnNode::Type::link);
    ASSERT_EQ(links.size(), 1u);
    const std::string agentLink = "tarnix://agent/5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B";
    EXPECT_EQ(links[0].url->absoluteString(), agentLink);
    // A tap on the row opens the agent. A tap 5 points above the bottom centre, or at (20, 20),
    // hits no row and opens the widget's own link.
    EXPECT_EQ(tapAt(layout, centreOf(links[0].frame)), agentLink);
    EXPECT_EQ(tapAt(layout, {layout.size.width / 2, layout.size.height - 5}), "tarnix://agents");
    EXPECT_EQ(tapAt(layout, {20, 20}), "tarnix://agents");
  }
}

// Two agents with the same id are both drawn, each with the same agent link, one below the other;
// the "Failed" one gets the yellow fallback dot.
TEST(ActiveAgentsView, AgentsSharingAnIdAreAllDrawnWithTheirOwnLinks) {
  const auto id = uuidNumber(77);
  const auto layout =
      layOutAgents(snapshot({agent("First", "Done", std::nullopt, id),
                             agent("Second", "Failed", std::nullopt, id), agent("Third")}),
                   WidgetFamily::systemMedium);
  EXPECT_EQ(contentStrings(layout), (std::vector<std::string>{"First", "Second", "Third"}));
  const auto links = nodesOf(layout, DrawnNode::Type::link);
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(*links[0].url, agentDeepLink(id));
  EXPECT_EQ(*links[1].url, agentDeepLink(id));
  EXPECT_GT(links[1].frame.y, bottomOf(links[0].frame));
  EXPECT_EQ(contentCircles(layout).at(1).color, Color::yellow);
}

TEST(ActiveAgentsView, EmptyListShowsTheMessageInEveryFamily) {
  for (const auto family : allFamilies) {
    SCOPED_TRACE(familyLabel(family));
    // An attention item does not count as an agent: the message still shows, with the same node
    // count as the fully empty snapshot.
    const auto layout = layOutAgents(snapshot({}, {item("an item elsewhere")}), family);
    EXPECT_EQ(contentStrings(layout),
              (std::vector<std::string>{"No active agents", "Open Tarnix to update this widget."}));
    EXPECT_TRUE(contentCircles(layout).empty());
    EXPECT_TRUE(linkURLs(layout).empty());
    EXPECT_EQ(layOutAgents(TarnixWidgetSnapshot::empty(), family).nodes.size(),
              layout.nodes.size());
  }
}

// Only the agents matter: privacy switches, dates, the memory summary, counters and items do not.
TEST(ActiveAgentsView, NothingButTheAgentsChangesTheWidget) {
  const auto agents = std::vector{agent("Private task", "Done", "private caption"), agent("Two")};
  const auto reference = snapshot(agents);
  // The variants change privacy to all off and all on, and add counters, an item, a memory summary
  // and a different generation time, while keeping the same agents.
  const TarnixWidgetSnapshot others[] = {
      snapshot(agents, {}, zeroStats(), TarnixWidgetPrivacySettings(false, false, false, false)),
      snapshot(agents, {}, zeroStats(), TarnixWidgetPrivacySettings(true, true, true, true)),
      snapshot(agents, {item("x")}, TarnixWidgetTodayStats(1, 2, 3, 4, 5), defaultPrivacy(),
               "memory", instant(0)),
  };
  for (const auto family : allFamilies) {
    SCOPED_TRACE(familyLabel(family));
    const auto expected = layoutNodesJSON(layOutAgents(reference, family));
    // This confirms the private title is drawn in the reference, so the comparisons below do not
    // just compare two layouts that both hide it.
    EXPECT_NE(expected.find("Private task"), std::string::npos);
    for (const auto& other : others) {
      EXPECT_EQ(layoutNodesJSON(layOutAgents(other, family)), expected);
    }
  }
}

}  // namespace
}  // namespace tarnix
