// The widget host as a user drives it: the commands, their answers and exit statuses, the
// catalogue it reads from the bundle, taps, and the watch loop.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "host/catalogue.hpp"
#include "host/commands.hpp"
#include "host/document_watch.hpp"
#include "platform/foundation/data.hpp"
#include "platform/foundation/date.hpp"
#include "platform/foundation/file_manager.hpp"
#include "platform/ui/render.hpp"
#include "process.hpp"
#include "store/widgets.hpp"

namespace {

using testing_host::Process;
using testing_host::run;
using testing_host::ScratchContainers;

// Reads the example snapshot from the source tree whole; several tests splice edits into this text
// before writing it to a scratch container.
std::string exampleText() {
  std::ifstream file(TARNIX_SOURCE_DIR
                     "/examples/group-containers/group.tarnix.shared/widget-snapshot.json");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The same bundle the host is built from: a factory for its body plus the document services, used
// by each Catalogue in these tests.
platform::widgetkit::HostBundle bundle() {
  return platform::widgetkit::HostBundle{[] { return tarnix::TarnixWidgetsBundle{}.body(); },
                                         tarnix::TarnixWidgetsBundle::documentServices()};
}

TEST(HostCommandLine, UsageErrorsExitTwoWithOneLine) {
  ScratchContainers containers;
  containers.useExample();
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"render", "--kind", "TarnixWeatherWidget"},
      {"render", "--family", "extraLarge"},
      {"render", "--scale", "zero"},
      {"layout", "--kind", "TarnixTodayStatsWidget"},
      {"tap", "--kind", "TarnixTodayStatsWidget", "--family", "small", "--at", "10"},
      {"tap", "--kind", "TarnixTodayStatsWidget", "--family", "small", "--at", "500,10"},
      {"timeline", "--request", "preview"},
      {"check", "/nonexistent/widget-snapshot.json"},
      {"check", "/tmp"},
      {"check", ""},
      {"help", "frobnicate"},
      // Numbers that parse but mean nothing here.
      {"render", "--scale", "nan", "--format", "svg"},
      {"render", "--scale", "inf"},
      {"tap", "--kind", "TarnixTodayStatsWidget", "--family", "small", "--at", "nan,nan"},
      {"tap", "--kind", "TarnixTodayStatsWidget", "--family", "small", "--at", "10,inf"},
      {"watch", "--max-reloads", "100000000000000000000000"},
      {"watch", "--max-reloads", "1e23"},
      {"watch", "--max-reloads", "-1"},
  };
  // The arguments are taken by copy so the containers option can be prepended to each case.
  for (auto arguments : cases) {
    // Every case gets a valid containers root holding the example, so the exit status comes from
    // the case's own words and not from a missing document.
    arguments.insert(arguments.begin(), {"--containers", containers.root()});
    const auto outcome = run(arguments);
    std::string shown;
    for (const auto& a : arguments) shown += a + " ";
    EXPECT_EQ(outcome.status, 2) << shown << outcome.err;
    // Exactly one newline on standard error: each usage error is a single-line message.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << shown << outcome.err;
  }
}

TEST(HostCommandLine, EmptyContainersRootIsAUsageError) {
  const auto outcome = run({"--containers", "", "gallery"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "tarnix-widgets: --containers takes a directory, not \"\"\n");
}

TEST(HostCommandLine, UnknownOrMissingCommandsSayWhatToDo) {
  // In the second case --containers consumes "check" as its directory, so "frobnicate" is the
  // command word; in the third, "help" takes "--version" as the command to explain.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"frobnicate"},
       "tarnix-widgets: \"frobnicate\" is not a command; see tarnix-widgets --help\n"},
      {{"--containers", "check", "frobnicate", "--kind"},
       "tarnix-widgets: \"frobnicate\" is not a command; see tarnix-widgets --help\n"},
      {{"help", "--version"},
       "tarnix-widgets: \"--version\" is not a command; see tarnix-widgets --help\n"},
      {{}, "tarnix-widgets: a command is required; see tarnix-widgets --help\n"},
  };
  for (const auto& [arguments, said] : cases) {
    const auto outcome = run(arguments);
    EXPECT_EQ(outcome.status, 2) << said;
    EXPECT_EQ(outcome.err, said);
  }
}

TEST(HostCommandLine, VersionAndHelpAnswerOnStandardOutput) {
  const auto version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tarnix-widgets " TARNIX_VERSION "\n");
  const auto help = run({"help"});
  EXPECT_EQ(help.status, 0);
  // "help" alone and "--help" must print identical text.
  EXPECT_EQ(help.out, run({"--help"}).out);
  const auto checkHelp = run({"help", "check"});
  EXPECT_EQ(checkHelp.status, 0);
  // "help check" and "check --help" must print the same text.
  EXPECT_EQ(checkHelp.out, run({"check", "--help"}).out);
}

// A relative path cannot be resolved once the working folder is gone: a usage error that names
// the path, never an abort.
TEST(HostCommandLine, DeletedWorkingFolderIsAUsageError) {
  const auto before = std::filesystem::current_path();
  char pattern[] = "/tmp/tarnix-gone-XXXXXX";
  // mkdtemp rewrites the X's in pattern in place and returns it, giving a fresh directory to enter
  // and then delete.
  const std::string gone = ::mkdtemp(pattern);
  std::filesystem::current_path(gone);
  // The process now stands in a deleted directory, so a relative path given to the host cannot be
  // resolved.
  std::filesystem::remove(gone);
  const auto outcome = run({"check", "widget-snapshot.json"});
  // The original folder is restored before the checks so the rest of the suite does not run from a
  // deleted directory.
  std::filesystem::current_path(before);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "tarnix-widgets: widget-snapshot.json: the working folder no longer exists\n");
}

TEST(HostCommandLine, EveryCommandHasHelp) {
  for (const std::string command :
       {"check", "timeline", "render", "layout", "tap", "gallery", "watch"}) {
    const auto outcome = run({command, "--help"});
    EXPECT_EQ(outcome.status, 0) << command;
    // Each command's help text must at least mention the command's own name.
    EXPECT_NE(outcome.out.find(command), std::string::npos) << command;
  }
}

TEST(HostCheck, AcceptedDocumentIsPrintedAsTheWriterEncodesIt) {
  ScratchContainers containers;
  containers.useExample();
  const auto fromContainer = run({"--containers", containers.root(), "check"});
  EXPECT_EQ(fromContainer.status, 0) << fromContainer.err;
  // The accepted document is printed as a single line.
  EXPECT_EQ(std::count(fromContainer.out.begin(), fromContainer.out.end(), '\n'), 1);
  // rfind with position 0 is a starts-with test: the output opens with schemaVersion then
  // generatedAt.
  EXPECT_EQ(fromContainer.out.rfind("{\"schemaVersion\":1,\"generatedAt\":", 0), 0);
  // Unknown keys are not carried; upper-case UUIDs are written.
  EXPECT_EQ(fromContainer.out.find("tokensUsed"), std::string::npos);
  EXPECT_NE(fromContainer.out.find("9B2E4F61-7C3A-4D8E-B1F0-6A5C2E9D8F73"), std::string::npos);

  // "-" reads the document from standard input, here the example text, which must print the same
  // as reading it from the container.
  const auto fromInput = run({"check", "-"}, exampleText());
  EXPECT_EQ(fromInput.status, 0);
  EXPECT_EQ(fromInput.out, fromContainer.out);
  // What check prints is itself an accepted document, unchanged by a second pass.
  EXPECT_EQ(run({"check", "-"}, fromInput.out).out, fromInput.out);
}

TEST(HostCheck, RejectedDocumentNamesWhereAndWhy) {
  std::string text = exampleText();
  // The 19 replaced characters are the quoted "missingPermission", changed only in the case of its
  // first letter, so the kind value is no longer recognised.
  text.replace(text.find("\"missingPermission\""), 19, "\"MissingPermission\"");
  const auto outcome = run({"check", "-"}, text);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.out.empty());
  // The rejection names the JSON path of the bad value, here the kind of the second attention
  // item.
  EXPECT_EQ(outcome.err.rfind("rejected: $.needsAttention[1].kind: ", 0), 0) << outcome.err;
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);

  // Empty input is a rejected document (status 1), not a usage error (status 2).
  EXPECT_EQ(run({"check", "-"}, "").status, 1);
}

TEST(HostCheck, ContainerWithoutDocumentCannotBeRead) {
  ScratchContainers containers;
  const auto outcome = run({"--containers", containers.root(), "check"});
  // A container without its document is a read failure with status 2, and the message names the
  // missing file.
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("widget-snapshot.json"), std::string::npos) << outcome.err;
}

TEST(HostCatalogue, BundleOffersThreeWidgetsInOrder) {
  const host::Catalogue catalogue(bundle());
  struct Expected {
    std::string kind, name, description;
  };
  const std::vector<Expected> expected = {
      {"TarnixActiveAgentsWidget", "Tarnix Agents",
       "Shows active Tarnix agent tasks and statuses."},
      {"TarnixTodayStatsWidget", "Tarnix Today", "Shows today's Tarnix voice and agent stats."},
      {"TarnixNeedsAttentionWidget", "Tarnix Attention",
       "Shows failed agents, permissions, and flagged logs."},
  };
  ASSERT_EQ(catalogue.widgets().size(), expected.size());
  using platform::widgetkit::WidgetFamily;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& widget = catalogue.widgets()[i];
    EXPECT_EQ(widget.kind(), expected[i].kind);
    EXPECT_EQ(widget.displayName().key(), expected[i].name);
    EXPECT_EQ(widget.descriptionText().key(), expected[i].description);
    EXPECT_EQ(widget.families(),
              (std::vector<WidgetFamily>{WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                         WidgetFamily::systemLarge}));
  }
  EXPECT_EQ(tarnix::TarnixActiveAgentsWidget().kind, "TarnixActiveAgentsWidget");
  EXPECT_EQ(tarnix::TarnixTodayStatsWidget().kind, "TarnixTodayStatsWidget");
  EXPECT_EQ(tarnix::TarnixNeedsAttentionWidget().kind, "TarnixNeedsAttentionWidget");
}

TEST(HostCatalogue, TheBundleOffersTheDocumentsLocationAndCheck) {
  ScratchContainers containers;
  // This sets a process-wide default, so the catalogue's document location below resolves under
  // this scratch root; layOutWidget relies on the same setting.
  platform::foundation::FileManager::setDefaultContainersRoot(containers.root());
  const host::Catalogue catalogue(bundle());
  const auto& document = catalogue.document();
  ASSERT_TRUE(document.location && document.check);
  // The location is the document path inside the scratch container.
  EXPECT_EQ(document.location()->path(), containers.document());
  const auto accepted = document.check(platform::foundation::Data(exampleText()));
  EXPECT_TRUE(accepted.accepted);
  EXPECT_EQ(accepted.text.rfind("{\"schemaVersion\":", 0), 0u) << accepted.text;
  // A JSON array is well-formed but not a snapshot object, so it is rejected with a message that
  // starts at the root path "$".
  const auto rejected = document.check(platform::foundation::Data(std::string("[]")));
  EXPECT_FALSE(rejected.accepted);
  EXPECT_EQ(rejected.text.rfind("$:", 0), 0u) << rejected.text;
}

TEST(HostCatalogue, TheEntryPointServesTheGalleryThroughTheBundle) {
  const auto outcome = run({"gallery"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "TarnixActiveAgentsWidget\n"
            "  name: Tarnix Agents\n"
            "  description: Shows active Tarnix agent tasks and statuses.\n"
            "  families: small medium large\n"
            "TarnixTodayStatsWidget\n"
            "  name: Tarnix Today\n"
            "  description: Shows today's Tarnix voice and agent stats.\n"
            "  families: small medium large\n"
            "TarnixNeedsAttentionWidget\n"
            "  name: Tarnix Attention\n"
            "  description: Shows failed agents, permissions, and flagged logs.\n"
            "  families: small medium large\n");
}

TEST(HostTimeline, TimelineHoldsOneEntryAndReloadsFifteenMinutesOn) {
  ScratchContainers containers;
  containers.useExample();
  // Each of the three widget kinds reads the same example document.
  for (const std::string kind :
       {"TarnixActiveAgentsWidget", "TarnixTodayStatsWidget", "TarnixNeedsAttentionWidget"}) {
    const auto outcome = run({"--containers", containers.root(), "timeline", "--kind", kind});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // {"entries":[{"date":D,"snapshot":{…}}],"reloadAfter":R}, dates with milliseconds.
    const std::string head = "{\"entries\":[{\"date\":\"";
    const std::string middle = "\",\"snapshot\":{\"schemaVersion\":1,";
    const std::string tail = "}}],\"reloadAfter\":\"";
    // The example date is used only for its length, 24 characters with milliseconds.
    const std::size_t dateLength = std::string("2026-12-16T03:12:09.418Z").size();
    const auto& text = outcome.out;
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    // The snapshot's opening must follow directly after the entry's date.
    ASSERT_EQ(text.compare(head.size() + dateLength, middle.size(), middle), 0) << text;
    // The output ends with the reload date and the three characters quote, brace, newline; for a
    // text of length N the tail prefix starts at N - 3 - 24 - tail.size().
    const auto tailAt = text.size() - 3 - dateLength - tail.size();
    ASSERT_EQ(text.compare(tailAt, tail.size(), tail), 0) << text;
    ASSERT_EQ(text.substr(text.size() - 3), "\"}\n") << text;
    const auto date = platform::foundation::parseRFC3339(text.substr(head.size(), dateLength));
    const auto reload =
        platform::foundation::parseRFC3339(text.substr(tailAt + tail.size(), dateLength));
    ASSERT_TRUE(date && reload);
    // The reload date must be 900 s, fifteen minutes, after the entry date, with up to 5 s of
    // slack for the time spent between the two readings of the clock.
    const double gap = reload.value().timeIntervalSince(date.value());
    EXPECT_GE(gap, 900.0);
    EXPECT_LT(gap, 905.0);
    // The entry's snapshot must carry the example's agent data, not an empty one.
    EXPECT_NE(outcome.out.find("\"Refactor billing export\""), std::string::npos);
  }
}

TEST(HostTimeline, PlaceholderIsTheEmptySnapshotWithoutReloadDate) {
  ScratchContainers containers;
  containers.useExample();
  const auto outcome =
      run({"--containers", containers.root(), "timeline", "--request", "placeholder"});
  ASSERT_EQ(outcome.status, 0);
  // The placeholder is an empty snapshot, shown by its empty activeAgents list, and carries no
  // reload date.
  EXPECT_NE(outcome.out.find("\"activeAgents\":[]"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.out.find("reloadAfter"), std::string::npos);
  const auto snapshot =
      run({"--containers", containers.root(), "timeline", "--request", "snapshot"});
  EXPECT_NE(snapshot.out.find("\"Refactor billing export\""), std::string::npos);
  // A snapshot request returns the document's data but, like the placeholder, no reload date.
  EXPECT_EQ(snapshot.out.find("reloadAfter"), std::string::npos);
}

// Lays out a widget of the catalogue on the given document, as the host draws it.
platform::ui::WidgetLayout layOutWidget(const ScratchContainers& containers,
                                        const std::string& kind,
                                        platform::widgetkit::WidgetFamily family) {
  // Points the process-wide containers root at this scratch root before building the catalogue, so
  // the timeline reads this document.
  platform::foundation::FileManager::setDefaultContainersRoot(containers.root());
  const host::Catalogue catalogue(bundle());
  const auto timeline = host::requestTimeline(catalogue.widget(kind), family);
  // Only the first timeline entry is laid out, in the dark colour scheme.
  return host::layOut(timeline.entries.front(), family, platform::ui::ColorScheme::dark);
}

TEST(HostTap, RowsOpenTheirOwnLinksAndTheRestTheWidgetURL) {
  ScratchContainers containers;
  containers.useExample();
  using platform::widgetkit::WidgetFamily;
  struct Case {
    std::string kind;
    WidgetFamily family;
    std::string widgetURL;
    std::vector<std::string> rowURLs;
  };
  const std::vector<Case> cases = {
      {"TarnixActiveAgentsWidget",
       WidgetFamily::systemMedium,
       "tarnix://agents",
       {"tarnix://agent/5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B",
        "tarnix://agent/9B2E4F61-7C3A-4D8E-B1F0-6A5C2E9D8F73",
        "tarnix://agent/C4A1D7E9-2F58-4B36-8E0C-71D9A3B5F264"}},
      {"TarnixTodayStatsWidget", WidgetFamily::systemLarge, "tarnix://agents", {}},
      {"TarnixNeedsAttentionWidget",
       WidgetFamily::systemSmall,
       "tarnix://logs",
       {"tarnix://agent/E2B7D4A9-6C13-4F85-9E0A-B3D6F1C8A527",
        "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture",
        "tarnix://logs"}},
  };
  for (const auto& c : cases) {
    // Each case lays out its widget from the example document in the family listed for it.
    const auto layout = layOutWidget(containers, c.kind, c.family);
    ASSERT_TRUE(layout.widgetURL);
    EXPECT_EQ(layout.widgetURL->absoluteString(), c.widgetURL);
    std::vector<std::string> rows;
    for (const auto& node : layout.nodes) {
      // Only link nodes are rows; each is hit-tested at its centre and the resulting URLs are
      // compared in node order.
      if (node.type != platform::ui::DrawnNode::Type::link) continue;
      const platform::ui::Point centre{node.frame.x + node.frame.width / 2,
                                       node.frame.y + node.frame.height / 2};
      rows.push_back(platform::ui::hitTest(layout, centre)->absoluteString());
    }
    // TodayStats has no link rows, so its list is empty and every tap opens its widget URL.
    EXPECT_EQ(rows, c.rowURLs) << c.kind;
    // The header and the bottom corner lie outside every row.
    for (const platform::ui::Point outside :
         {platform::ui::Point{20, 16},
          platform::ui::Point{layout.size.width - 3, layout.size.height - 3}}) {
      EXPECT_EQ(platform::ui::hitTest(layout, outside)->absoluteString(), c.widgetURL) << c.kind;
    }
  }
}

TEST(HostTap, CommandPrintsTheURLTheTapOpens) {
  ScratchContainers containers;
  containers.useExample();
  // A tap at 20,16 lands in the header, so the command prints the widget URL.
  const auto header = run({"--containers", containers.root(), "tap", "--kind",
                           "TarnixNeedsAttentionWidget", "--family", "large", "--at", "20,16"});
  EXPECT_EQ(header.status, 0) << header.err;
  EXPECT_EQ(header.out, "tarnix://logs\n");
  const auto layout = layOutWidget(containers, "TarnixActiveAgentsWidget",
                                   platform::widgetkit::WidgetFamily::systemLarge);
  const auto row = std::find_if(layout.nodes.begin(), layout.nodes.end(), [](const auto& node) {
    return node.type == platform::ui::DrawnNode::Type::link;
  });
  ASSERT_NE(row, layout.nodes.end());
  // Taps 4 units inside the first row's top-left corner, a point inside that row's frame.
  const auto at = std::to_string(row->frame.x + 4) + "," + std::to_string(row->frame.y + 4);
  const auto tapped = run({"--containers", containers.root(), "tap", "--kind",
                           "TarnixActiveAgentsWidget", "--family", "large", "--at", at});
  EXPECT_EQ(tapped.out, "tarnix://agent/5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B\n");
}

TEST(HostRender, TodayStatsDrawsOnlyFromTheCounters) {
  ScratchContainers first;
  first.useExample();
  ScratchContainers second;
  std::string text = exampleText();
  // Same counters; different agents and attention items.
  text.replace(text.find("Refactor billing export"), 23, "Something else entirely");
  text.replace(text.find("GitHub token expired"), 20, "Another token expired");
  // The second container holds the edited document, the first the unedited example.
  second.write(text);
  for (auto family : {platform::widgetkit::WidgetFamily::systemSmall,
                      platform::widgetkit::WidgetFamily::systemMedium}) {
    const auto a = platform::ui::renderPNG(layOutWidget(first, "TarnixTodayStatsWidget", family),
                                           platform::ui::RenderOptions{});
    const auto b = platform::ui::renderPNG(layOutWidget(second, "TarnixTodayStatsWidget", family),
                                           platform::ui::RenderOptions{});
    // The TodayStats images must be byte-identical, since only agents and attention items differ.
    EXPECT_EQ(a, b);
    const auto agents = platform::ui::renderPNG(
        layOutWidget(second, "TarnixActiveAgentsWidget", family), platform::ui::RenderOptions{});
    // The agents widget must differ between the two documents, showing the edit does reach the
    // drawings, so the equality above is not vacuous.
    EXPECT_NE(agents,
              platform::ui::renderPNG(layOutWidget(first, "TarnixActiveAgentsWidget", family),
                                      platform::ui::RenderOptions{}));
  }
}

TEST(HostRender, WritesOneFilePerWidgetAndFamily) {
  ScratchContainers containers;
  containers.useExample();
  const auto out = containers.root() + "/out";
  const auto outcome = run({"--containers", containers.root(), "render", "--out", out});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::istringstream lines(outcome.out);
  std::vector<std::string> paths;
  for (std::string line; std::getline(lines, line);) paths.push_back(line);
  // Nine paths: three widgets times three families, one per line.
  ASSERT_EQ(paths.size(), 9u);
  EXPECT_EQ(paths.front(), out + "/TarnixActiveAgentsWidget-small.png");
  EXPECT_EQ(paths.back(), out + "/TarnixNeedsAttentionWidget-large.png");
  for (const auto& path : paths) {
    std::ifstream file(path, std::ios::binary);
    char signature[8] = {};
    file.read(signature, 8);
    // Bytes 1 to 3 of the PNG signature spell "PNG".
    EXPECT_EQ(std::string(signature + 1, 3), "PNG") << path;
  }
  const auto svg =
      run({"--containers", containers.root(), "render", "--kind", "TarnixTodayStatsWidget",
           "--family", "medium", "--format", "svg", "--appearance", "light", "--out", out});
  ASSERT_EQ(svg.status, 0);
  // With one kind, one family and svg format, exactly one file is written and printed.
  EXPECT_EQ(svg.out, out + "/TarnixTodayStatsWidget-medium.svg\n");
}

TEST(HostRender, ImagesAreRenamedIntoPlace) {
  ScratchContainers containers;
  containers.useExample();
  const auto out = containers.root() + "/out";
  const auto image = out + "/TarnixTodayStatsWidget-small.png";
  const std::vector<std::string> arguments = {
      "--containers", containers.root(), "render", "--kind", "TarnixTodayStatsWidget",
      "--family",     "small",           "--out",  out};
  ASSERT_EQ(run(arguments).status, 0);
  // A reader that opened the first image keeps reading a whole image while the second is
  // written: the new one arrives under a new inode instead of over the old bytes.
  std::ifstream reader(image, std::ios::binary);
  const auto before = std::filesystem::file_size(image);
  struct stat first {};
  ASSERT_EQ(::stat(image.c_str(), &first), 0);
  ASSERT_EQ(run(arguments).status, 0);
  struct stat second {};
  ASSERT_EQ(::stat(image.c_str(), &second), 0);
  // A new inode shows the file was renamed into place rather than overwritten.
  EXPECT_NE(first.st_ino, second.st_ino);
  // The replacement is readable by all and writable only by its owner.
  EXPECT_EQ(second.st_mode & 0777, 0644u);
  std::string held((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  // The open reader still sees the whole old image, its size unchanged.
  EXPECT_EQ(held.size(), before);
  // No temporary file is left beside the images.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    names.push_back(entry.path().filename().string());
  }
  // The output folder holds only the image, so the temporary written before the rename has been
  // moved or removed.
  EXPECT_EQ(names, std::vector<std::string>{"TarnixTodayStatsWidget-small.png"});
}

TEST(HostGallery, OnlyKnownSchemesAreClickable) {
  ScratchContainers containers;
  auto text = exampleText();
  // Point the example's first attention item at links the page must not follow.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"javascript:alert(document.domain)", false},
      {"JavaScript:alert(1)", false},
      {"data:text/html,hi", false},
      {"file:///etc/passwd", false},
      {"tarnix://logs/42", true},
      {"https://example.com/a?b=c", true},
      {"http://example.com/", true},
      {"mailto:ops@example.com", true},
  };
  // Locates the first deepLink value: open is its opening quote after the colon, close its closing
  // quote, assuming the value holds no escaped quote.
  const auto key = text.find("\"deepLink\"");
  ASSERT_NE(key, std::string::npos);
  const auto open = text.find('"', text.find(':', key) + 1);
  const auto close = text.find('"', open + 1);
  for (const auto& [url, clickable] : cases) {
    // Rewrites the document with the link replaced by this case's URL, keeping the rest of the
    // example.
    containers.write(text.substr(0, open + 1) + url + text.substr(close));
    const auto out = containers.root() + "/page";
    ASSERT_EQ(run({"--containers", containers.root(), "gallery", "--out", out}).status, 0) << url;
    std::ifstream file(out + "/index.html");
    const std::string page((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // An href must appear exactly for the accepted schemes; the page must not link a javascript,
    // data or file URL.
    EXPECT_EQ(page.find("href=\"" + url + "\"") != std::string::npos, clickable) << url;
    if (!clickable) {
      // A refused URL is still shown, as an inert row with the URL as its title.
      EXPECT_NE(page.find("<span class=\"row inert\" title=\"" + url + "\""), std::string::npos)
          << url;
    }
  }
}

TEST(HostLayout, PrintsTheWidgetsNodes) {
  ScratchContainers containers;
  containers.useExample();
  const auto outcome = run({"--containers", containers.root(), "layout", "--kind",
                            "TarnixNeedsAttentionWidget", "--family", "medium"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The output opens with the kind, family, size in points, widget URL and then the node list.
  EXPECT_EQ(outcome.out.rfind("{\"kind\":\"TarnixNeedsAttentionWidget\",\"family\":\"medium\","
                              "\"size\":[364,170],\"widgetURL\":\"tarnix://logs\",\"nodes\":[",
                              0),
            0)
      << outcome.out;
  EXPECT_NE(outcome.out.find("\"type\":\"background\""), std::string::npos);
  EXPECT_NE(outcome.out.find("\"Review Items\""), std::string::npos);
}

TEST(HostWatch, RendersAtStartAndReloadsWhenTheDocumentChanges) {
  ScratchContainers containers;
  containers.useExample();
  Process watch({"--containers", containers.root(), "watch", "--out", containers.root() + "/out",
                 "--max-reloads", "3"});
  // One start line per widget is expected before the document is changed.
  const auto start = watch.readLines(3, std::chrono::seconds(20));
  ASSERT_EQ(start.size(), 3u);
  // Each start line names the time of the next reload; only its leading digits are checked.
  for (const auto& line : start) EXPECT_NE(line.find(": start, next reload 20"), std::string::npos);
  EXPECT_EQ(start[0].rfind("TarnixActiveAgentsWidget: ", 0), 0);

  const auto changedAt = std::chrono::steady_clock::now();
  std::string text = exampleText();
  text.replace(text.find("Refactor billing export"), 23, "Refactor billing import");
  containers.write(text);
  // The count includes the three start lines, so readLines returns every line so far and the three
  // new ones are at indices 3 to 5.
  const auto lines = watch.readLines(6, std::chrono::seconds(5));
  ASSERT_EQ(lines.size(), 6u);
  // The redraw follows the write within a second, so it comes from the file watch and not from the
  // fifteen-minute reload date.
  EXPECT_LT(std::chrono::steady_clock::now() - changedAt, std::chrono::seconds(1));
  for (std::size_t i = 3; i < 6; ++i) {
    EXPECT_NE(lines[i].find(": document changed, next reload"), std::string::npos) << lines[i];
  }
  // With --max-reloads 3 the host exits with status 0 after the three reloads above.
  const auto outcome = watch.finish(std::chrono::seconds(10));
  EXPECT_EQ(outcome.status, 0);
}

TEST(HostWatch, ReloadsWhenTheReloadDatePasses) {
  ScratchContainers containers;
  containers.useExample();
  // The host's waits run 3000 times as fast: the 15-minute reload date comes in 0.3 s, and the
  // next one, again 15 minutes after the real time of that reload, 0.3 s later. Three rounds
  // of the three widgets cannot come sooner than that, however fast the machine.
  const auto started = std::chrono::steady_clock::now();
  Process watch({"--containers", containers.root(), "watch", "--out", containers.root() + "/out",
                 "--max-reloads", "9", "--clock-rate", "3000"});
  // 12 lines are the 3 start lines plus 9 reloads, the --max-reloads limit.
  const auto lines = watch.readLines(12, std::chrono::seconds(20));
  ASSERT_EQ(lines.size(), 12u);
  // Three rounds of 0.3 s each take at least 0.9 s, so 850 ms leaves 50 ms of slack for timing.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(850));
  for (std::size_t i = 3; i < 12; ++i) {
    EXPECT_NE(lines[i].find(": reload date, next reload"), std::string::npos) << lines[i];
  }
  EXPECT_EQ(watch.finish(std::chrono::seconds(10)).status, 0);
}

TEST(HostWatch, InotifyEventsThatConcernTheDocument) {
  constexpr int kWatch = 1;
  struct Event {
    std::uint32_t mask;
    std::string name;
    int wd = kWatch;
  };
  struct Case {
    std::vector<Event> events;
    bool inAncestor;
    bool changed;
    bool rewatch;
  };
  const std::string document = "widget-snapshot.json";
  // Each case gives the events of one read, whether the watched directory is an ancestor of the
  // container, and the expected changed and rewatch answers.
  const std::vector<Case> cases = {
      {{{IN_CLOSE_WRITE, document}}, false, true, false},
      {{{IN_MOVED_TO, document}}, false, true, false},
      {{{IN_CLOSE_WRITE, "other.json"}, {IN_CREATE, document + ".tmp"}}, false, false, false},
      // An overflowed queue may have dropped the document's event.
      {{{IN_Q_OVERFLOW, "", -1}}, false, true, true},
      {{{IN_CLOSE_WRITE, "other.json"}, {IN_Q_OVERFLOW, "", -1}}, false, true, true},
      {{{IN_DELETE_SELF, ""}, {IN_IGNORED, ""}}, false, true, true},
      // The last words of a watch already replaced say nothing.
      {{{IN_IGNORED, "", 7}, {IN_CLOSE_WRITE, document, 7}}, false, false, false},
      // Watching an ancestor, for the next directory toward the container.
      {{{IN_CREATE, document}}, true, false, false},
      {{{IN_CREATE, "group.tarnix.shared"}}, true, true, true},
      // Permissions: the document or the container may be readable again; an ancestor's own
      // permissions say nothing, the next directory's may make it one that can be watched.
      {{{IN_ATTRIB, document}}, false, true, false},
      {{{IN_ATTRIB, ""}}, false, true, false},
      {{{IN_ATTRIB, ""}}, true, false, false},
      {{{IN_ATTRIB, "group.tarnix.shared"}}, true, true, true},
      // A link made under the document's name is whole at once.
      {{{IN_CREATE, document}}, false, true, false},
  };
  for (const auto& c : cases) {
    std::string buffer;
    for (const auto& e : c.events) {
      // Names are padded with zeros to the event's length, as the kernel writes them.
      const std::uint32_t length =
          e.name.empty() ? 0 : static_cast<std::uint32_t>((e.name.size() + 16) / 16 * 16);
      inotify_event event{};
      event.wd = e.wd;
      event.mask = e.mask;
      event.len = length;
      // Each event is laid out as the kernel writes it: the fixed header followed by len bytes of
      // padded name.
      buffer.append(reinterpret_cast<const char*>(&event), sizeof event);
      std::string name = e.name;
      name.resize(length, '\0');
      buffer += name;
    }
    const auto answer = host::readDocumentEvents(
        buffer, kWatch, c.inAncestor ? "group.tarnix.shared" : document, c.inAncestor);
    EXPECT_EQ(answer.changed, c.changed) << c.events.front().name << " " << c.events.front().mask;
    EXPECT_EQ(answer.rewatch, c.rewatch) << c.events.front().name << " " << c.events.front().mask;
  }
}

// `change`, then the three widgets drawn again by `watch` for it. The rounds of the step before
// have all come first (a step may well cause two).
void expectRedrawnAfter(Process& watch, const char* step, const std::function<void()>& change) {
  // Waits 300 ms to collect every line already due, including a second round the previous step may
  // have caused, so the count below starts from a settled total.
  const std::size_t before = watch.readLines(1000, std::chrono::milliseconds(300)).size();
  change();
  const auto lines = watch.readLines(before + 3, std::chrono::seconds(10));
  // The step must bring exactly one more round of three lines, the last naming a document change.
  ASSERT_EQ(lines.size(), before + 3) << step;
  EXPECT_NE(lines.back().find(": document changed"), std::string::npos) << step;
}

// The container made after `watch` started (its parent watched meanwhile), then removed and
// made again: each time, the widgets are drawn again, and a later write is still seen.
TEST(HostWatch, FollowsTheContainerAsItAppearsAndGoesAway) {
  ScratchContainers containers;
  // Removing the container first makes watch start by watching an ancestor until the container
  // appears.
  std::filesystem::remove_all(containers.container());
  Process watch({"--containers", containers.root(), "watch", "--out", containers.root() + "/out"});
  // The three start lines come even with no container, before any change is made.
  ASSERT_EQ(watch.readLines(3, std::chrono::seconds(20)).size(), 3u);
  const auto makeContainer = [&] {
    std::filesystem::create_directories(containers.container());
    containers.useExample();
  };
  const auto writeDocument = [&] { containers.write(exampleText()); };
  expectRedrawnAfter(watch, "container made", makeContainer);
  expectRedrawnAfter(watch, "document written", writeDocument);
  expectRedrawnAfter(watch, "container removed",
                     [&] { std::filesystem::remove_all(containers.container()); });
  expectRedrawnAfter(watch, "container made again", makeContainer);
  expectRedrawnAfter(watch, "document written again", writeDocument);
  watch.signal(SIGTERM);
  EXPECT_EQ(watch.finish(std::chrono::seconds(10)).status, 0);
}

// A container that is a link, pointed elsewhere, and permissions changed on the document and on
// the container: each counts as a change of the document.
TEST(HostWatch, FollowsALinkedContainerToItsNewTargetAndSeesPermissionsChange) {
  ScratchContainers containers;
  const auto first = containers.root() + "/first";
  const auto second = containers.root() + "/second";
  // The container becomes a directory link to first; the example document is written through that
  // link.
  std::filesystem::rename(containers.container(), first);
  std::filesystem::create_directories(second);
  std::filesystem::create_directory_symlink(first, containers.container());
  containers.useExample();
  // The second target gets its own copy of the document, so it holds one when the link is pointed
  // there.
  std::filesystem::copy_file(containers.document(), second + "/widget-snapshot.json");
  Process watch({"--containers", containers.root(), "watch", "--out", containers.root() + "/out"});
  ASSERT_EQ(watch.readLines(3, std::chrono::seconds(20)).size(), 3u);
  using std::filesystem::perms;
  expectRedrawnAfter(watch, "link pointed elsewhere", [&] {
    const auto temporary = containers.root() + "/link.tmp";
    std::filesystem::create_directory_symlink(second, temporary);
    // Renaming a new link over the old one repoints the container in a single step, without a
    // moment in which it is missing.
    std::filesystem::rename(temporary, containers.container());
  });
  // Watched now through the new link: the old target's changes are no longer the document's.
  expectRedrawnAfter(watch, "document written in the new target",
                     [&] { containers.write(exampleText()); });
  expectRedrawnAfter(watch, "document made readable", [&] {
    // Only the document's mode changes; the attribute event alone must count as a change.
    std::filesystem::permissions(containers.document(), perms::owner_read);
  });
  expectRedrawnAfter(watch, "container made readable", [&] {
    // A mode change on the container directory, now the link's target, must also cause a redraw.
    std::filesystem::permissions(second, perms::owner_all | perms::group_read | perms::others_read);
  });
  watch.signal(SIGTERM);
  EXPECT_EQ(watch.finish(std::chrono::seconds(10)).status, 0);
}

TEST(HostWatch, EndsCleanlyOnTerminationSignals) {
  // Each signal gets its own containers and its own watch process, which must exit with status 0.
  for (int number : {SIGINT, SIGTERM}) {
    ScratchContainers containers;
    containers.useExample();
    Process watch(
        {"--containers", containers.root(), "watch", "--out", containers.root() + "/out"});
    ASSERT_EQ(watch.readLines(3, std::chrono::seconds(20)).size(), 3u);
    watch.signal(number);
    EXPECT_EQ(watch.finish(std::chrono::seconds(10)).status, 0);
  }
}

}  // namespace
