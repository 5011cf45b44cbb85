// Placements as the command line writes them, the default stack, and the settings file read
// back as it was written.
#include "host/desktop/placement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "store/widgets.hpp"

namespace {

using host::desktop::Placement;
using platform::widgetkit::WidgetFamily;

// Checks the desktop host's placement handling step by step: parsing KIND:FAMILY[@X,Y[@MONITOR]]
// from the command line, stacking unplaced widgets down the left, saving and loading the settings
// file, dropping one bad group while keeping the rest, turning positions into 16-bit pixels, and
// keeping a widget whole on a monitor. Every parser and loader is given the same catalogue to
// judge which kinds exist; the static local builds it once from the widgets bundle. Positions are
// compared with exact equality, so each expected value is one the code must produce exactly.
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
  // A monitor may be a connector name or a bare number, and either is kept as the text given. A
  // negative x is accepted, and a fractional coordinate such as 20.5 is kept unrounded.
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
    // Coordinates are compared only when both sides have an origin; a mismatch in presence is
    // already reported by the check above.
    if (placement.origin && c.origin) {
      EXPECT_EQ(placement.origin->x, c.origin->x) << c.text;
      EXPECT_EQ(placement.origin->y, c.origin->y) << c.text;
    }
    EXPECT_EQ(placement.monitor, c.monitor) << c.text;
  }
}

TEST(Placement, MalformedFormsAreUsageErrorsThatSayWhy) {
  // Each form must throw UsageError with the reason inside its message. A position needs exactly
  // two numbers after the at sign, and a trailing at sign with nothing after it counts as an empty
  // monitor rather than an absent one.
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
      // Reached only when parsing returned instead of throwing.
      ADD_FAILURE() << text << " was accepted";
    } catch (const host::UsageError& error) {
      EXPECT_NE(error.message.find(reason), std::string::npos) << text << ": " << error.message;
    }
  }
}

TEST(Placement, StackedBelowOneAnotherSixteenPointsApartAroundPlacedOnes) {
  auto placements = host::desktop::defaultPlacements(catalogue());
  ASSERT_EQ(placements.size(), 3u);
  // A placed large widget is put second, and the old second, now third, is made small. Stacking
  // must leave the placed one at 500,40 and flow the others past it.
  placements.insert(placements.begin() + 1,
                    Placement{"TarnixTodayStatsWidget", WidgetFamily::systemLarge,
                              platform::ui::Point{500, 40}, std::nullopt});
  placements[2].family = WidgetFamily::systemSmall;
  const auto stacked = host::desktop::stacked(placements);
  // Worked: the first stacked widget sits at 16 and the next unplaced one at 202, so the step of
  // 186 covers the first's height plus the 16-point gap. 388 follows from 202 by the same 186. The
  // placed widget at y 40 does not push them down.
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
  // The subfolder does not exist when a test starts, so saving must create it.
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
  // The write must report no error. The load must then return both groups in the order written,
  // including the fractional x and the absent monitor.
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

TEST_F(SettingsFile, MissingIsNoErrorUnreadableSaysWhere) {
  // A missing file is an empty start, not an error.
  EXPECT_EQ(host::desktop::loadPlacements(path(), catalogue()).error, std::nullopt);
  std::filesystem::create_directories(root_ + "/tarnix-widgets");
  // An unclosed group header makes the whole file unreadable. The error names the file and no
  // placement is returned, unlike a bad group inside an otherwise readable file.
  std::ofstream(path()) << "[Widget 1\n";
  const auto loaded = host::desktop::loadPlacements(path(), catalogue());
  ASSERT_TRUE(loaded.error.has_value());
  EXPECT_NE(loaded.error->find("desktop.ini"), std::string::npos) << *loaded.error;
  EXPECT_TRUE(loaded.placements.empty());
}

// Each bad group beside a good one: the bad one is dropped alone, in one line that names it,
// and the good one is kept as written.
TEST(SettingsText, ABadGroupIsDroppedAloneTheOthersKept) {
  // Position is written as a list with a trailing separator, x;y;.
  const std::string good =
      "[Widget 1]\nKind=TarnixTodayStatsWidget\nFamily=small\n"
      "Position=40;50;\nMonitor=HEADLESS-2\n";
  // Non-numbers, NaN, either infinity and a third coordinate are all refused in Position. A group
  // without Kind is reported by naming the missing key.
  const std::pair<const char*, const char*> cases[] = {
      {"Family=small\n", "Kind"},
      {"Kind=Nope\nFamily=small\n", "unknown kind \"Nope\""},
      {"Kind=TarnixTodayStatsWidget\nFamily=tiny\n", "unknown family \"tiny\""},
      {"Kind=TarnixTodayStatsWidget\nFamily=small\nPosition=a;b;\n", "Position"},
      {"Kind=TarnixTodayStatsWidget\nFamily=small\nPosition=nan;0;\n", "Position"},
      {"Kind=TarnixTodayStatsWidget\nFamily=small\nPosition=0;inf;\n", "Position"},
      {"Kind=TarnixTodayStatsWidget\nFamily=small\nPosition=-infinity;0;\n", "Position"},
      {"Kind=TarnixTodayStatsWidget\nFamily=small\nPosition=1;2;3;\n", "Position"},
  };
  for (const auto& [body, reason] : cases) {
    // Every case puts the bad group second, after the good one, so the dropped line must start
    // with [Widget 2] and the good group must come through unchanged.
    const auto text = good + "[Widget 2]\n" + body;
    const auto loaded = host::desktop::parsePlacements(text, "desktop.ini", catalogue());
    EXPECT_EQ(loaded.error, std::nullopt) << body;
    ASSERT_EQ(loaded.dropped.size(), 1u) << body;
    EXPECT_EQ(loaded.dropped[0].rfind("desktop.ini: [Widget 2]: ", 0), 0u) << loaded.dropped[0];
    EXPECT_NE(loaded.dropped[0].find(reason), std::string::npos) << loaded.dropped[0];
    ASSERT_EQ(loaded.placements.size(), 1u) << body;
    EXPECT_EQ(loaded.placements[0].family, WidgetFamily::systemSmall);
    EXPECT_EQ(loaded.placements[0].origin->x, 40);
    EXPECT_EQ(loaded.placements[0].origin->y, 50);
    EXPECT_EQ(loaded.placements[0].monitor, "HEADLESS-2");
  }
}

// Far positions are numbers like any other here; the host brings them onto a monitor.
TEST(SettingsText, FarPositionsAreReadAsWritten) {
  const auto loaded = host::desktop::parsePlacements(
      "[Widget 1]\nKind=TarnixTodayStatsWidget\nFamily=small\nPosition=1e30;40000;\n",
      "desktop.ini", catalogue());
  ASSERT_EQ(loaded.placements.size(), 1u);
  EXPECT_EQ(loaded.placements[0].origin->x, 1e30);
  EXPECT_EQ(loaded.placements[0].origin->y, 40000);
}

TEST(PixelPosition, ClampedToSixteenBitsNeverWrapped) {
  // The value is floored, not truncated (-0.5 gives -1, 16.7 gives 16), then held to
  // -32768..32767. NaN goes to the low end.
  const std::pair<double, int> cases[] = {
      {0, 0},         {16.7, 16},        {-0.5, -1},          {32767, 32767},
      {40000, 32767}, {1e30, 32767},     {-40000, -32768},    {-1e30, -32768},
      {NAN, -32768},  {INFINITY, 32767}, {-INFINITY, -32768},
  };
  for (const auto& [value, pixels] : cases) {
    EXPECT_EQ(host::desktop::pixelPosition(value), pixels) << value;
  }
}

// Two monitors side by side, the second lower and smaller: 1280x800 at 0,0 and 1024x768 at
// 1280,100. A medium widget is 364x170.
TEST(KeptWhole, OnItsMonitorAnotherOrTheNearest) {
  // Origins are relative to the monitor named by from: 1300,120 on the first is 20,20 on the
  // second, since 1300-1280 is 20 and 120-100 is 20.
  const std::vector<platform::ui::Rect> monitors = {{0, 0, 1280, 800}, {1280, 100, 1024, 768}};
  const platform::ui::Size medium{364, 170};
  struct Case {
    const char* what;
    std::size_t from;
    platform::ui::Point origin;
    std::size_t monitor;
    platform::ui::Point kept;
    bool broughtBack;
  };
  // Worked edges: 916 = 1280-364 and 630 = 800-170 just fit the first monitor, and 660 = 1024-364
  // and 598 = 768-170 are the second's last whole position, so 661 is pulled back one pixel. A
  // straddler goes to the monitor holding its centre. A NaN origin or an unknown monitor falls
  // back to 16,16 on the first and does not count as brought back.
  const Case cases[] = {
      {"whole on its own", 0, {16, 16}, 0, {16, 16}, false},
      {"touching its edges", 0, {916, 630}, 0, {916, 630}, false},
      {"whole on the other", 0, {1300, 120}, 1, {20, 20}, false},
      {"from the second onto the first", 1, {-1000, 0}, 0, {280, 100}, false},
      {"one pixel past the right edge", 1, {661, 0}, 1, {660, 0}, true},
      {"straddling, centre on the second", 0, {1100, 200}, 1, {0, 100}, true},
      {"straddling, centre on the first", 0, {1000, 200}, 0, {916, 200}, true},
      {"in the gap below the second", 0, {2000, 900}, 1, {660, 598}, true},
      {"far off", 0, {5000, 5000}, 1, {660, 598}, true},
      {"far off the other way", 0, {-1e30, -40000}, 0, {0, 0}, true},
      {"above the first", 0, {100, -100}, 0, {100, 0}, true},
      {"not a number", 0, {NAN, 0}, 0, {16, 16}, false},
      {"a monitor gone from the list", 5, {16, 16}, 0, {16, 16}, false},
  };
  for (const auto& c : cases) {
    const auto kept = host::desktop::keptWhole(monitors, c.from, c.origin, medium);
    EXPECT_EQ(kept.monitor, c.monitor) << c.what;
    EXPECT_EQ(kept.origin.x, c.kept.x) << c.what;
    EXPECT_EQ(kept.origin.y, c.kept.y) << c.what;
    EXPECT_EQ(kept.broughtBack, c.broughtBack) << c.what;
  }
  // A widget larger than its monitor keeps its top-left corner on it.
  const auto large = host::desktop::keptWhole({{0, 0, 300, 300}}, 0, {50, 50}, {364, 382});
  EXPECT_EQ(large.origin.x, 0);
  EXPECT_EQ(large.origin.y, 0);
}

}  // namespace
