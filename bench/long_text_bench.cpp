// Laying out and drawing the list widgets of documents whose texts are as long as a document can
// hold: the cost must follow what a widget can show, not the length of its texts. Each run lays
// out and draws one widget, shaping every text afresh, and reports the characters shaped, the
// peak resident memory above what was resident before, and what stays resident after.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "model/deep_links.hpp"
#include "model/snapshot.hpp"
#include "platform/ui/render.hpp"
#include "platform/widgetkit/widget_family.hpp"
#include "views/active_agents_widget_view.hpp"
#include "views/needs_attention_widget_view.hpp"
#include "views/widget_container.hpp"

namespace {

using namespace tarnix;
using platform::widgetkit::WidgetFamily;

// --- documents

UUID uuidNumber(int number) {
  char text[40];
  std::snprintf(text, sizeof text, "0000ABCD-0000-4000-8000-%012d", number);
  return *UUID::parse(text);
}

Date instant() {
  return Date::fromTimeIntervalSince1970(1'765'000'000);
}

std::string repeated(const std::string& piece, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes) text += piece;
  return text;
}

// Five agents and five items, each text `text`, so every row of the large family is long.
TarnixWidgetSnapshot documentOf(const std::string& text) {
  std::vector<TarnixWidgetAgentSummary> agents;
  std::vector<TarnixWidgetAttentionItem> items;
  for (int i = 0; i < 5; ++i) {
    agents.emplace_back(uuidNumber(i), text, "Running", text, instant());
    items.emplace_back(uuidNumber(100 + i), TarnixWidgetAttentionItem::Kind::flaggedLog, text, text,
                       instant(), std::nullopt);
  }
  return TarnixWidgetSnapshot(1, instant(), std::move(agents),
                              TarnixWidgetTodayStats(0, 0, 0, 0, 0), std::move(items), std::nullopt,
                              TarnixWidgetPrivacySettings(true, false, false, false));
}

// One title of 10 MB in one word, one caption of 100,000 line breaks, and texts of many short
// lines; the 16 MiB document limit bounds what all texts together hold.
struct Document {
  const char* name;
  std::function<TarnixWidgetSnapshot()> make;
};

const Document documents[] = {
    {"one-word-10MB",
     [] {
       std::vector<TarnixWidgetAgentSummary> agents;
       agents.emplace_back(uuidNumber(1), std::string(10'000'000, 'x'), "Running",
                           std::string(100'000, '\n'), instant());
       std::vector<TarnixWidgetAttentionItem> items;
       items.emplace_back(uuidNumber(2), TarnixWidgetAttentionItem::Kind::flaggedLog,
                          std::string(10'000'000, 'x'), std::string(100'000, '\n'), instant(),
                          std::nullopt);
       return TarnixWidgetSnapshot(
           1, instant(), std::move(agents), TarnixWidgetTodayStats(0, 0, 0, 0, 0), std::move(items),
           std::nullopt, TarnixWidgetPrivacySettings(true, false, false, false));
     }},
    {"words-750kB-each", [] { return documentOf(repeated("lorem ipsum dolor sit ", 750'000)); }},
    {"lines-64000-each", [] { return documentOf(repeated("a\n", 128'000)); }},
    {"hebrew-750kB-each", [] { return documentOf(repeated("שלום עולם זהו טקסט ארוך ", 750'000)); }},
};

// --- memory, from the kernel's account of this process

long statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::stol(line.substr(length + 1));
  }
  return 0;
}

void resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// --- the widgets

template <class View>
platform::ui::WidgetLayout layOut(View view, std::string title, URL link, WidgetFamily family,
                                  const platform::ui::TextMeasurer& measurer) {
  const TarnixWidgetContainer container(std::move(title), std::move(link), std::move(view));
  const auto environment =
      platform::ui::EnvironmentValues().with<platform::widgetkit::WidgetFamilyKey>(family);
  return platform::ui::layoutWidget(platform::ui::AnyView(container),
                                    platform::widgetkit::sizeOf(family), environment, measurer);
}

platform::ui::WidgetLayout layOutWidget(bool agents, const TarnixWidgetSnapshot& snapshot,
                                        WidgetFamily family,
                                        const platform::ui::TextMeasurer& measurer) {
  if (agents) {
    return layOut(TarnixActiveAgentsWidgetView(snapshot), "Active Agents", agentsDeepLink(), family,
                  measurer);
  }
  return layOut(TarnixNeedsAttentionWidgetView(snapshot), "Review Items", logsDeepLink(), family,
                measurer);
}

void layOutAndDraw(benchmark::State& state, const Document& document, bool agents,
                   WidgetFamily family) {
  const TarnixWidgetSnapshot snapshot = document.make();
  // The host's measurer, its fonts loaded once, but keeping nothing shaped: every run shapes
  // all it needs afresh, as the first drawing of a new document does, and more.
  const platform::ui::SystemTextMeasurer measurer(0);
  platform::ui::RenderOptions options;
  options.measurer = &measurer;
  benchmark::DoNotOptimize(layOutWidget(agents, snapshot, family, measurer).nodes.size());
  long peakKiB = 0;
  long keptKiB = 0;
  std::size_t shaped = 0;
  for (auto _ : state) {
    // Reading and resetting the kernel's figures walks the process's pages: not timed.
    state.PauseTiming();
    const long before = statusKiB("VmRSS:");
    const std::size_t shapedBefore = measurer.charactersShaped();
    resetPeak();
    state.ResumeTiming();
    {
      const auto layout = layOutWidget(agents, snapshot, family, measurer);
      const auto image = platform::ui::renderImage(layout, options);
      benchmark::DoNotOptimize(image.data());
    }
    state.PauseTiming();
    shaped = measurer.charactersShaped() - shapedBefore;
    peakKiB = std::max(peakKiB, statusKiB("VmHWM:") - before);
    keptKiB = std::max(keptKiB, statusKiB("VmRSS:") - before);
    state.ResumeTiming();
  }
  state.counters["peakMiB"] = static_cast<double>(peakKiB) / 1024;
  state.counters["keptMiB"] = static_cast<double>(keptKiB) / 1024;
  state.counters["shaped"] = static_cast<double>(shaped);
}

void registerAll() {
  for (const auto& document : documents) {
    for (const bool agents : {true, false}) {
      for (const auto family : {WidgetFamily::systemSmall, WidgetFamily::systemLarge}) {
        const std::string name = std::string("long-text/") + document.name + "/" +
                                 (agents ? "agents" : "attention") + "/" +
                                 std::string(platform::widgetkit::familyName(family));
        benchmark::RegisterBenchmark(name.c_str(), [&document, agents,
                                                    family](benchmark::State& state) {
          layOutAndDraw(state, document, agents, family);
        })->Unit(benchmark::kMillisecond);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Large blocks always get pages of their own and give them back when freed, as on a first
  // run: otherwise the allocator keeps the pages of a freed 10 MB text for the next run, and the
  // memory a run takes would not show.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  benchmark::Initialize(&argc, argv);
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
