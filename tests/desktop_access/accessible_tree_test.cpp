// What a screen reader is told about the three widgets as drawn: rows as links named by their
// texts, status dots in words, counters read with their labels, cut texts in full.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "../views/fixtures.hpp"
#include "host/desktop/accessible_tree.hpp"
#include "views/active_agents_widget_view.hpp"
#include "views/needs_attention_widget_view.hpp"
#include "views/today_stats_widget_view.hpp"

namespace host::desktop {
namespace {

using namespace tarnix::fixtures;
using Role = AccessibleElement::Role;

struct Read {
  Role role;
  std::string name;
  std::string description;
  bool operator==(const Read&) const = default;
};

void PrintTo(const Read& read, std::ostream* out) {
  *out << static_cast<int>(read.role) << " \"" << read.name << "\" (" << read.description << ")";
}

std::vector<Read> read(const std::vector<AccessibleElement>& elements) {
  std::vector<Read> out;
  for (const auto& e : elements) out.push_back({e.role, e.name, e.description});
  return out;
}

const std::string longTitle =
    "Summarise this week's customer interviews and draft the findings memo for Friday";

tarnix::TarnixWidgetSnapshot agentsSnapshot() {
  return snapshot({agent("Refactor billing export", "Running", "Step 4 of 7"),
                   agent(longTitle, "Needs review"), agent("Clean up Downloads", "Done"),
                   agent("Book flights", "Waiting for approval")});
}

TEST(AccessibleTree, AgentRowsAreLinksNamedByTheirTextsWithTheirStatusInWords) {
  const auto layout = layOut(tarnix::TarnixActiveAgentsWidgetView(agentsSnapshot()),
                             WidgetFamily::systemLarge, "Active Agents");
  const auto elements = accessibleElements(layout);
  // The header's title, then one link per row; the header's green dot tells nothing.
  EXPECT_EQ(read(elements),
            (std::vector<Read>{{Role::label, "Active Agents", ""},
                               {Role::link, "Refactor billing export, Step 4 of 7", "running"},
                               {Role::link, longTitle, "needs review"},
                               {Role::link, "Clean up Downloads", "done"},
                               {Role::link, "Book flights", "other"}}));
  const auto links = linkURLs(layout);
  ASSERT_EQ(links.size(), 4u);
  for (std::size_t i = 0; i < links.size(); ++i) {
    EXPECT_EQ(elements[i + 1].url, links[i]);
    EXPECT_EQ(elements[i + 1].frame, nodesOf(layout, DrawnNode::Type::link)[i].frame);
  }
  // A row's children: its dot, then its texts, each at the frame it is drawn in.
  const auto& first = elements[1];
  EXPECT_EQ(read(first.children), (std::vector<Read>{{Role::status, "running", ""},
                                                     {Role::label, "Refactor billing export", ""},
                                                     {Role::label, "Step 4 of 7", ""}}));
  const auto circles = contentCircles(layout);
  EXPECT_EQ(first.children[0].frame, circles[0].frame);
  EXPECT_EQ(first.children[2].frame, contentTexts(layout)[1].frame);
}

TEST(AccessibleTree, ACutTextIsReadInFullAndSaysSo) {
  const auto layout = layOut(tarnix::TarnixActiveAgentsWidgetView(agentsSnapshot()),
                             WidgetFamily::systemMedium, "Active Agents");
  const auto elements = accessibleElements(layout);
  ASSERT_GE(elements.size(), 3u);
  const auto& title = elements[2].children.at(1);
  EXPECT_EQ(title.name, longTitle);
  EXPECT_TRUE(title.truncated);
  EXPECT_EQ(title.description, "cut");
  EXPECT_FALSE(elements[1].children.at(1).truncated);
  EXPECT_EQ(elements[1].children.at(1).description, "");
}

// A document may hold a title of megabytes: it is read as far as any widget could show it, in
// whole characters, and the row's link name holds no more.
TEST(AccessibleTree, AMegabyteTextIsReadAsFarAsAWidgetCouldShowIt) {
  std::string huge;
  while (huge.size() < 10'000'000) huge += "é word ";
  const auto layout = layOut(tarnix::TarnixActiveAgentsWidgetView(snapshot({agent(huge)})),
                             WidgetFamily::systemLarge, "Active Agents");
  const auto elements = accessibleElements(layout);
  ASSERT_GE(elements.size(), 2u);
  const auto& title = elements[1].children.at(1);
  // The first `readableCharacters` characters ("é" is two bytes), then the ellipsis.
  std::size_t bytes = 0;
  for (std::size_t characters = 0; characters <= readableCharacters; ++bytes) {
    if ((static_cast<unsigned char>(huge[bytes]) & 0xC0) != 0x80) ++characters;
  }
  EXPECT_EQ(title.name, huge.substr(0, bytes - 1) + "…");
  EXPECT_TRUE(title.truncated);
  EXPECT_LT(elements[1].name.size(), 2 * title.name.size());
}

TEST(AccessibleTree, CountersReadAsNumberAndLabelTogether) {
  const tarnix::TarnixWidgetTodayStats stats(23, 11, 6, 1, 4);
  const tarnix::TarnixWidgetTodayStats negative(-3, 0, 0, 0, 0);
  const struct {
    tarnix::TarnixWidgetTodayStats stats;
    WidgetFamily family;
    std::vector<std::string> names;
  } cases[] = {
      {stats,
       WidgetFamily::systemMedium,
       {"Today", "11 Agent tasks", "6 Completed", "23 Voice", "5 Needs review"}},
      {stats,
       WidgetFamily::systemLarge,
       {"Today", "11 Agent tasks", "6 Completed", "23 Voice", "5 Needs review"}},
      {stats, WidgetFamily::systemSmall, {"Today", "11 Agents", "23 Voice", "5 Review"}},
      {negative, WidgetFamily::systemSmall, {"Today", "0 Agents", "-3 Voice", "0 Review"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(familyLabel(c.family));
    const auto layout = layOut(tarnix::TarnixTodayStatsWidgetView(c.stats), c.family, "Today");
    const auto elements = accessibleElements(layout);
    std::vector<std::string> names;
    for (const auto& e : elements) {
      EXPECT_EQ(e.role, Role::label);
      names.push_back(e.name);
    }
    EXPECT_EQ(names, c.names);
    // The counter's frame holds both its number and its label.
    const auto texts = contentTexts(layout);
    ASSERT_EQ(texts.size(), 2 * (elements.size() - 1));
    const auto& counter = elements[1].frame;
    for (const auto& part : {texts[0].frame, texts[1].frame}) {
      EXPECT_LE(counter.x, part.x);
      EXPECT_LE(counter.y, part.y);
      EXPECT_GE(counter.x + counter.width, part.x + part.width);
      EXPECT_GE(counter.y + counter.height, part.y + part.height);
    }
  }
}

TEST(AccessibleTree, EmptyStateReadsAsItsTwoLines) {
  const auto empty = snapshot({});
  const auto agents = accessibleElements(
      layOut(tarnix::TarnixActiveAgentsWidgetView(empty), WidgetFamily::systemSmall, "Agents"));
  EXPECT_EQ(read(agents),
            (std::vector<Read>{{Role::label, "Agents", ""},
                               {Role::label, "No active agents", ""},
                               {Role::label, "Open Tarnix to update this widget.", ""}}));
  const auto attention = accessibleElements(
      layOut(tarnix::TarnixNeedsAttentionWidgetView(empty), WidgetFamily::systemLarge, "Review"));
  ASSERT_EQ(attention.size(), 3u);
  EXPECT_EQ(attention[1].name, "Nothing to review");
}

TEST(AccessibleTree, AttentionRowsAreNamedByTitleAndDetailWhenShown) {
  const auto items = std::vector{item("Quarterly report agent failed", "File is locked"),
                                 item("GitHub token expired")};
  const struct {
    WidgetFamily family;
    std::vector<std::string> names;
  } cases[] = {
      {WidgetFamily::systemSmall, {"Quarterly report agent failed", "GitHub token expired"}},
      {WidgetFamily::systemMedium,
       {"Quarterly report agent failed, File is locked", "GitHub token expired"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(familyLabel(c.family));
    const auto layout =
        layOut(tarnix::TarnixNeedsAttentionWidgetView(snapshot({}, items)), c.family, "Review");
    const auto elements = accessibleElements(layout);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[1].name, c.names[0]);
    EXPECT_EQ(elements[2].name, c.names[1]);
    EXPECT_EQ(elements[2].url, "tarnix://logs");
    EXPECT_EQ(elements[2].description, "");  // no dot, no status
  }
}

TEST(AccessibleTree, StatusWordsFollowTheUsersLanguage) {
  setenv("LANGUAGE", "de", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  platform::ui::setLocalizationCatalogue("tarnix-widgets",
                                         std::string(TARNIX_BINARY_DIR) + "/locale");
  const std::vector<std::string> words = {
      statusWords(platform::ui::Color::green), statusWords(platform::ui::Color::red),
      statusWords(platform::ui::Color::cyan), statusWords(platform::ui::Color::yellow),
      truncatedWords()};
  unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(words,
            (std::vector<std::string>{"erledigt", "zu prüfen", "läuft", "sonstiges", "gekürzt"}));
  // A colour of its own means no status the rows know.
  EXPECT_EQ(statusWords(platform::ui::Color(platform::ui::Color::RGBColorSpace::sRGB, 0, 1, 0)),
            "other");
}

}  // namespace
}  // namespace host::desktop
