// The three widgets: each a static configuration of its kind, a fresh provider, its gallery
// texts, its families and the content function that frames its view.
#include "store/widgets.hpp"

#include "model/deep_links.hpp"
#include "model/snapshot_codec.hpp"
#include "platform/foundation/file_manager.hpp"
#include "platform/widgetkit/extension_main.hpp"
#include "store/snapshot_loader.hpp"
#include "store/widget_provider.hpp"
#include "views/active_agents_widget_view.hpp"
#include "views/needs_attention_widget_view.hpp"
#include "views/today_stats_widget_view.hpp"
#include "views/widget_container.hpp"

namespace tarnix {

using platform::widgetkit::StaticConfiguration;
using platform::widgetkit::WidgetConfiguration;
using platform::widgetkit::WidgetFamily;

namespace {
// Shared by all three widgets and copied into each `supportedFamilies` call. It lists the same
// families as the configuration's default.
const std::vector<WidgetFamily> kFamilies{WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                          WidgetFamily::systemLarge};
}

// Each modifier returns a fresh copy that sets a different field, so their order in the chain does
// not change the result. The provider is built with the system's sources.
WidgetConfiguration TarnixActiveAgentsWidget::body() const {
  return StaticConfiguration(kind, TarnixWidgetProvider{},
                             [](const TarnixWidgetEntry& entry) {
                               // `toHost` calls this function once per entry, for the placeholder,
                               // the snapshot and every timeline entry. The view is framed with
                               // its heading and a deep link.
                               return TarnixWidgetContainer(
                                   "Active Agents", agentsDeepLink(),
                                   TarnixActiveAgentsWidgetView(entry.snapshot()));
                             })
      .configurationDisplayName("Tarnix Agents")
      .description("Shows active Tarnix agent tasks and statuses.")
      .supportedFamilies(kFamilies);
}

WidgetConfiguration TarnixTodayStatsWidget::body() const {
  return StaticConfiguration(kind, TarnixWidgetProvider{},
                             [](const TarnixWidgetEntry& entry) {
                               // Only the snapshot's today statistics reach this view, and its
                               // frame links to the same place as the active-agents widget.
                               return TarnixWidgetContainer(
                                   "Today", agentsDeepLink(),
                                   TarnixTodayStatsWidgetView(entry.snapshot().todayStats()));
                             })
      .configurationDisplayName("Tarnix Today")
      .description("Shows today's Tarnix voice and agent stats.")
      .supportedFamilies(kFamilies);
}

WidgetConfiguration TarnixNeedsAttentionWidget::body() const {
  return StaticConfiguration(kind, TarnixWidgetProvider{},
                             [](const TarnixWidgetEntry& entry) {
                               // This widget's frame links to the logs, not to the agents.
                               return TarnixWidgetContainer(
                                   "Review Items", logsDeepLink(),
                                   TarnixNeedsAttentionWidgetView(entry.snapshot()));
                             })
      .configurationDisplayName("Tarnix Attention")
      .description("Shows failed agents, permissions, and flagged logs.")
      .supportedFamilies(kFamilies);
}

std::vector<platform::widgetkit::AnyWidget> TarnixWidgetsBundle::body() const {
  // This order is the gallery's order. Each widget converts to `AnyWidget`, which asks for its
  // configuration only when the host calls `body`.
  return {TarnixActiveAgentsWidget(), TarnixTodayStatsWidget(), TarnixNeedsAttentionWidget()};
}

platform::widgetkit::DocumentServices TarnixWidgetsBundle::documentServices() {
  return {
      [] {
        // The default file manager is taken afresh at each call. The result is none when it
        // answers no container.
        return TarnixWidgetSnapshotLoader::documentURL(
            platform::foundation::FileManager::defaultManager());
      },
      [](const platform::foundation::Data& bytes) {
        // Uses the same decoder as the loader, so a document accepted here is one the widgets can
        // read.
        const auto decoded = decodeSnapshot(bytes);
        if (!decoded)
          return platform::widgetkit::DocumentVerdict{false, decoded.error().description()};
        // Answers the decoded value encoded again, so the writer sees the document in the
        // encoder's form, not its own bytes.
        return platform::widgetkit::DocumentVerdict{true, encode(decoded.value())};
      },
  };
}

int main() {
  // With a bundle service set, the service drives the bundle and does not return. With none set,
  // this returns at once and 0 is answered.
  TarnixWidgetsBundle::main();
  return 0;
}

}  // namespace tarnix

// The module exports its entry for the platform's extension entry routine.
extern "C" int extension_module_main() {
  // The `extern "C"` linkage gives the entry routine an unmangled name. It answers whatever
  // `tarnix::main` returns.
  return tarnix::main();
}
