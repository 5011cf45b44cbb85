// Placements as the command line writes them, the default stack, and the settings file read
// back as it was written.
#include "host/desktop/placement.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "store/widgets.hpp"

namespace {

using host::desktop::Placement;
using platform::widgetkit::WidgetFamily;

const host::Catalogue& catalogue() {
  static const host::Catalogue instance(
      platform::widgetkit::HostBundle{[] { return tarnix::TarnixWidgetsBundle{}.body(); }});
  return instance;
}

TEST(Placement, CommandLineForms) {
  struct Case {
    const char* text;
    WidgetFamily family;
    std::optional<platform::ui::Point> origin;
    std::optional<std::string> monitor;
  };
  const Case cases[] = {
      {"TarnixTodayStatsWidget:small", WidgetFamily::systemSmall, std::nullopt, std::nullopt},
      {"TarnixTodayStatsWidget:large@10,20.5", WidgetFamily::systemLarge,
       platform::ui::Point{10, 20.5}, std::nullopt},
      {"TarnixTodayStatsWidget:medium@-5,0@HDMI-1", WidgetFamily::systemMedium,
       platform::ui::Point{-5, 0}, "HDMI-1"},
      {"TarnixTodayStatsWidget:medium@0,0@1", WidgetFamily::systemMedium, platform::ui::Point{0, 0},
       "1"},
  };
  for (const auto& c : cases) {
    const auto placement = host::desktop::parsePlacement(c.text, catalogue());
    EXPECT_EQ(placement.kind, "TarnixTodayStatsWidget") << c.text;
    EXPECT_EQ(placement.family, c.family) << c.text;
    EXPECT_EQ(placement.origin.has_value(), c.origin.has_value()) << c.text;
    if (placement.origin && c.origin) {
      EXPECT_EQ(placement.origin->x, c.origin->x) << c.text;
      EXPECT_EQ(placement.origin->y, c.origin->y) << c.text;
    }
    EXPECT_EQ(placement.monitor, c.monitor) << c.text;
  }
}

TEST(Placement, MalformedFormsAreUsageErrorsThatSayWhy) {
  const std::pair<const char*, const char*> cases[] = {
      {"TarnixTodayStatsWidget", "expected KIND:FAMILY"},
      {"TarnixWeatherWidget:small", "unknown kind \"TarnixWeatherWidget\""},
      {"TarnixTodayStatsWidget:huge", "unknown family \"huge\""},
      {"TarnixTodayStatsWidget:small@", "is not a position"},
      {"TarnixTodayStatsWidget:small@1", "is not a position"},
      {"TarnixTodayStatsWidget:small@1,y", "is not a position"},
      {"TarnixTodayStatsWidget:small@1,2,3", "is not a position"},
      {"TarnixTodayStatsWidget:small@1,2@", "empty monitor"},
  };
  for (const auto& [text, reason] : cases) {
    try {
      host::desktop::parsePlacement(text, catalogue());
      ADD_FAILURE() << text << " was accepted";
    } catch (const host::UsageError& error) {
      EXPECT_NE(error.message.find(reason), std::string::npos) << text << ": " << error.message;
    }
  }
}

TEST(Placement, StackedBelowOneAnotherSixteenPointsApartAroundPlacedOnes) {
  auto placements = host::desktop::defaultPlacements(catalogue());
  ASSERT_EQ(placements.size(), 3u);
  placements.insert(placements.begin() + 1,
                    Placement{"TarnixTodayStatsWidget", WidgetFamily::systemLarge,
                              platform::ui::Point{500, 40}, std::nullopt});
  placements[2].family = WidgetFamily::systemSmall;
  const auto stacked = host::desktop::stacked(placements);
  const double ys[] = {16, 40, 202, 388};
  const double xs[] = {16, 500, 16, 16};
  for (std::size_t i = 0; i < stacked.size(); ++i) {
    EXPECT_EQ(stacked[i].origin->x, xs[i]) << i;
    EXPECT_EQ(stacked[i].origin->y, ys[i]) << i;
  }
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarnix-settings-XXXXXX";
    root_ = ::mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string path() const { return root_ + "/tarnix-widgets/desktop.ini"; }
  std::string root_;
};

TEST_F(SettingsFile, ReadsBackWhatItWrote) {
  const std::vector<Placement> placements = {
      {"TarnixNeedsAttentionWidget", WidgetFamily::systemLarge, platform::ui::Point{16.5, 30},
       "DP-2"},
      {"TarnixActiveAgentsWidget", WidgetFamily::systemSmall, platform::ui::Point{400, 16},
       std::nullopt},
  };
  ASSERT_EQ(host::desktop::savePlacements(path(), placements), std::nullopt);
  const auto loaded = host::desktop::loadPlacements(path(), catalogue());
  ASSERT_EQ(loaded.error, std::nullopt);
  ASSERT_EQ(loaded.placements.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(loaded.placements[i].kind, placements[i].kind);
    EXPECT_EQ(loaded.placements[i].family, placements[i].family);
    EXPECT_EQ(loaded.placements[i].origin->x, placements[i].origin->x);
    EXPECT_EQ(loaded.placements[i].origin->y, placements[i].origin->y);
    EXPECT_EQ(loaded.placements[i].monitor, placements[i].monitor);
  }
  // Written through a temporary file: nothing else is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ + "/tarnix-widgets"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(SettingsFile, MissingIsNoErrorMalformedSaysWhere) {
  EXPECT_EQ(host::desktop::loadPlacements(path(), catalogue()).error, std::nullopt);
  std::filesystem::create_directories(root_ + "/tarnix-widgets");
  const std::pair<const char*, const char*> cases[] = {
      {"[Widget 1\n", "desktop.ini"},
      {"[Widget 1]\nFamily=small\n", "[Widget 1]"},
      {"[Widget 1]\nKind=TarnixTodayStatsWidget\nFamily=tiny\n", "unknown family \"tiny\""},
      {"[Widget 1]\nKind=TarnixTodayStatsWidget\nFamily=small\n[Widget "
       "2]\nKind=Nope\nFamily=small\n",
       "[Widget 2]: unknown kind"},
      {"[Widget 1]\nKind=TarnixTodayStatsWidget\nFamily=small\nPosition=a;b;\n", "Position"},
  };
  for (const auto& [text, where] : cases) {
    std::ofstream(path(), std::ios::trunc) << text;
    const auto loaded = host::desktop::loadPlacements(path(), catalogue());
    ASSERT_TRUE(loaded.error.has_value()) << text;
    EXPECT_NE(loaded.error->find(where), std::string::npos) << *loaded.error;
    EXPECT_TRUE(loaded.placements.empty()) << text;
  }
}

}  // namespace
