// Widgets whose content does not fit them, as documents a real application writes make them:
// the header keeps its place, numbers stay whole, lower rows give up their lines first, and long
// texts cost only what can be shown.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "platform/ui/render.hpp"
#include "views/active_agents_widget_view.hpp"
#include "views/empty_widget_message.hpp"
#include "views/needs_attention_widget_view.hpp"
#include "views/today_stats_widget_view.hpp"

namespace tarnix {
namespace {

using namespace fixtures;
using namespace platform::ui;

constexpr double inset = 14;

std::string words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text.append("word").append(std::to_string(i));
  }
  return text;
}

const std::string twoLines =
    "A detail long enough to take two lines in the medium widget, and then some more words";

// One widget of a document, framed as the catalogue frames it.
struct Fit {
  std::string name;
  WidgetFamily family;
  std::function<AnyView()> view;

  /// Laid out at the family's size, or at another size with the family's views.
  WidgetLayout layOut(const TextMeasurer& measurer = systemMeasurer(),
                      std::optional<Size> size = std::nullopt) const {
    const auto environment = EnvironmentValues().with<platform::widgetkit::WidgetFamilyKey>(family);
    return layoutWidget(view(), size.value_or(platform::widgetkit::sizeOf(family)), environment,
                        measurer);
  }
};

template <class Content>
std::function<AnyView()> framed(Content content, std::string title, URL link) {
  return [=] { return AnyView(TarnixWidgetContainer(title, link, content)); };
}

Fit stats(std::string name, WidgetFamily family, TarnixWidgetTodayStats values) {
  return {std::move(name), family,
          framed(TarnixTodayStatsWidgetView(values), "Today", agentsDeepLink())};
}
Fit agents(std::string name, WidgetFamily family, TarnixWidgetSnapshot document) {
  return {std::move(name), family,
          framed(TarnixActiveAgentsWidgetView(document), "Active Agents", agentsDeepLink())};
}
Fit attention(std::string name, WidgetFamily family, TarnixWidgetSnapshot document) {
  return {std::move(name), family,
          framed(TarnixNeedsAttentionWidgetView(document), "Review Items", logsDeepLink())};
}

std::vector<Fit> overflowingWidgets() {
  const auto extremes = TarnixWidgetTodayStats(maxCounter, minCounter, maxCounter, minCounter, -1);
  std::vector<TarnixWidgetAttentionItem> longItems;
  std::vector<TarnixWidgetAgentSummary> longAgents;
  for (int i = 0; i < 5; ++i) {
    longItems.push_back(item(words(40), twoLines));
    longAgents.push_back(agent(words(40), "Running", twoLines));
  }
  std::vector<Fit> fits{
      stats("one long counter", WidgetFamily::systemMedium,
            TarnixWidgetTodayStats(123456789012, 0, 0, 0, 0)),
      agents("long titles and two-line captions", WidgetFamily::systemLarge, snapshot(longAgents)),
      attention("three two-line rows", WidgetFamily::systemMedium,
                snapshot({}, {item("First", twoLines), item("Second", twoLines),
                              item("Third", twoLines)})),
      attention("long rows", WidgetFamily::systemLarge, snapshot({}, longItems)),
  };
  for (const auto family : allFamilies) {
    fits.push_back(stats("the counter extremes", family, extremes));
  }
  return fits;
}

// The header sits at the top inset, and nothing is drawn below the bottom inset.
TEST(WidgetFit, ContentStartsAtTheTopInsetAndStopsAtTheBottomInset) {
  auto fits = overflowingWidgets();
  for (const auto family : allFamilies) {
    fits.push_back({"an empty-state line of many words", family,
                    framed(EmptyWidgetMessage(words(400)), "Active Agents", agentsDeepLink())});
  }
  for (const auto& fit : fits) {
    SCOPED_TRACE(fit.name + " " + familyLabel(fit.family));
    const auto layout = fit.layOut();
    const auto texts = nodesOf(layout, DrawnNode::Type::text);
    ASSERT_FALSE(texts.empty());
    EXPECT_DOUBLE_EQ(texts[0].frame.y, inset);
    EXPECT_DOUBLE_EQ(texts[0].frame.x, inset);
    for (const auto& node : layout.nodes) {
      if (node.type == DrawnNode::Type::background) continue;
      EXPECT_GE(node.frame.y, inset - 1e-6);
      EXPECT_LE(bottomOf(node.frame), layout.size.height - inset + 1e-6);
    }
  }
}

// A counter is drawn whole on one line, shrunk no more than it must be to fit its place; the
// label beside or under it takes what is left and is cut with an ellipsis.
TEST(WidgetFit, CountersAreWholeOnOneLineAndShrinkJustEnough) {
  const struct {
    WidgetFamily family;
    TarnixWidgetTodayStats values;
  } cases[] = {
      {WidgetFamily::systemSmall, TarnixWidgetTodayStats(0, 12345678, 0, 0, 0)},
      {WidgetFamily::systemSmall,
       TarnixWidgetTodayStats(maxCounter, minCounter, 0, -1, minCounter)},
      {WidgetFamily::systemMedium, TarnixWidgetTodayStats(123456789012, 4, 7, 1, 2)},
      {WidgetFamily::systemMedium,
       TarnixWidgetTodayStats(maxCounter, minCounter, maxCounter, minCounter, -1)},
      {WidgetFamily::systemLarge,
       TarnixWidgetTodayStats(maxCounter, minCounter, maxCounter, maxCounter, maxCounter)},
  };
  for (const auto& c : cases) {
    const bool small = c.family == WidgetFamily::systemSmall;
    const auto layout = layOut(TarnixTodayStatsWidgetView(c.values), c.family, "Today");
    const auto texts = contentTexts(layout);
    ASSERT_EQ(texts.size(), small ? 6u : 8u);
    // The width a number may take: the row less the least its label needs, or its column.
    const double content = layout.size.width - 2 * inset;
    const double column = (content - 8) / 2;
    for (std::size_t i = 0; i < texts.size(); i += 2) {
      const auto& number = texts[i];
      const auto& label = texts[i + 1];
      SCOPED_TRACE(familyLabel(c.family) + " " + std::string(*number.text));
      ASSERT_EQ(number.lines, std::vector<std::string>{std::string(*number.text)});
      EXPECT_FALSE(number.truncated);
      const double nominal = small ? 20 : 22;
      EXPECT_LE(number.font.size, nominal);
      EXPECT_LE(trailingOf(number.frame), layout.size.width - inset + 1e-6);
      if (number.font.size < nominal) {
        // A quarter point larger, it would not have fitted where it stands.
        Font larger = number.font;
        larger.size += 0.25;
        const double room =
            small ? content - 8 - systemMeasurer().measure(*label.text, label.font, 0.0, 1).width
                  : column;
        EXPECT_GT(systemMeasurer().measure(*number.text, larger, std::nullopt, 1).width, room);
      }
      ASSERT_EQ(label.lines.size(), 1u);
      EXPECT_EQ(label.truncated, label.lines[0] != *label.text);
      if (label.truncated) {
        EXPECT_TRUE(label.lines[0].ends_with("…"));
      }
      EXPECT_LE(trailingOf(label.frame), layout.size.width - inset + 1e-6);
    }
  }
}

// Rows lower down give up their lines first: a text is cut only once every text after it is
// gone, and every text shows whole lines.
TEST(WidgetFit, LowerRowsGiveUpTheirLinesFirst) {
  for (const auto& fit : overflowingWidgets()) {
    if (fit.name.find("counter") != std::string::npos) continue;
    SCOPED_TRACE(fit.name + " " + familyLabel(fit.family));
    const auto layout = fit.layOut();
    const auto size = platform::widgetkit::sizeOf(fit.family);
    // The same rows uncut, in a widget tall enough for all of them.
    const auto wanted = contentTexts(fit.layOut(systemMeasurer(), Size{size.width, 5000}));
    const auto shown = contentTexts(layout);
    ASSERT_LT(shown.size(), wanted.size() + 1);
    bool cut = false;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const auto& text = shown[i];
      EXPECT_EQ(*text.text, *wanted[i].text);
      EXPECT_FALSE(cut) << "text " << i << " is drawn after a cut one";
      EXPECT_DOUBLE_EQ(
          text.frame.height,
          text.lineHeight * static_cast<double>(std::max<std::size_t>(1, text.lines.size())));
      if (text.lines.size() < wanted[i].lines.size()) cut = true;
    }
    // Below the large family the rows do not fit: something was given up, from the end.
    if (fit.family != WidgetFamily::systemLarge) {
      EXPECT_TRUE(cut || shown.size() < wanted.size());
    }
  }
}

// However long a document's texts, laying out and drawing a widget shapes only what its frames
// can show: the work is bounded by the widget, not the text.
TEST(WidgetFit, LongTextsAreShapedOnlyAsFarAsTheyAreShown) {
  const std::string word(2'000'000, 'x');
  const std::string breaks(100'000, '\n');
  std::string lines;
  for (int i = 0; i < 64'000; ++i) lines += "a\n";
  std::string hebrew;
  while (hebrew.size() < 1'000'000) hebrew += "שלום עולם זהו טקסט ארוך ";
  const struct {
    const char* name;
    std::string title;
    std::string second;
  } documents[] = {
      {"one word of 2 MB, a caption of 100,000 line breaks", word, breaks},
      {"64,000 short lines in each text", lines, lines},
      {"a megabyte of Hebrew words", hebrew, hebrew},
  };
  for (const auto& document : documents) {
    std::vector<TarnixWidgetAgentSummary> manyAgents;
    std::vector<TarnixWidgetAttentionItem> manyItems;
    for (int i = 0; i < 5; ++i) {
      manyAgents.push_back(agent(document.title, "Running", document.second));
      manyItems.push_back(item(document.title, document.second));
    }
    const auto busy = snapshot(manyAgents, manyItems);
    const std::vector<Fit> fits{
        agents("agents", WidgetFamily::systemSmall, busy),
        agents("agents", WidgetFamily::systemLarge, busy),
        attention("attention", WidgetFamily::systemMedium, busy),
        attention("attention", WidgetFamily::systemLarge, busy),
        {"empty-state line", WidgetFamily::systemLarge,
         framed(EmptyWidgetMessage(document.title), document.title, agentsDeepLink())},
    };
    for (const auto& fit : fits) {
      SCOPED_TRACE(std::string(document.name) + ": " + fit.name + " " + familyLabel(fit.family));
      const SystemTextMeasurer measurer;
      RenderOptions options;
      options.measurer = &measurer;
      const auto layout = fit.layOut(measurer);
      renderImage(layout, options);
      // A large widget holds about 30 lines of 60 characters; the windows read past them are
      // bounded too.
      EXPECT_LT(measurer.charactersShaped(), 40'000u);
      for (const auto& text : nodesOf(layout, DrawnNode::Type::text)) {
        EXPECT_LE(text.lines.size(), 40u);
      }
    }
  }
}

// A title of blanks costs what the same document costs with the blanks in a text no widget
// draws, in every family and in both widgets that show titles.
TEST(WidgetFit, RunsOfBlanksCostWhatAnyTextCosts) {
  const std::string tabs(1'000'000, '\t');
  const std::string spaces(1'000'000, ' ');
  const struct {
    const char* name;
    std::string title;  // drawn
    std::string moved;  // the same title with the run moved out to the memory summary
    std::string run;
  } cases[] = {
      {"a million tabs", tabs, "", tabs},
      {"a million spaces", spaces, "", spaces},
      {"a million tabs between words", "Draft" + tabs + "memo", "Draftmemo", tabs},
  };
  const auto shapedFor = [](const TarnixWidgetSnapshot& document) {
    std::size_t shaped = 0;
    for (const auto family : allFamilies) {
      for (const auto& fit :
           {agents("agents", family, document), attention("attention", family, document)}) {
        const SystemTextMeasurer measurer;
        RenderOptions options;
        options.measurer = &measurer;
        renderImage(fit.layOut(measurer), options);
        shaped += measurer.charactersShaped();
      }
    }
    return shaped;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto blanks =
        snapshot({agent(c.title, "Running", twoLines), agent("Second")}, {item(c.title, twoLines)});
    const auto moved = snapshot({agent(c.moved, "Running", twoLines), agent("Second")},
                                {item(c.moved, twoLines)}, zeroStats(), defaultPrivacy(), c.run);
    const std::size_t control = shapedFor(moved);
    EXPECT_LE(shapedFor(blanks), control * 3 / 2) << control;
  }
}

}  // namespace
}  // namespace tarnix
