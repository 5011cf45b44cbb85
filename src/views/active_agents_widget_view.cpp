// The active-agents list: row limit by family, status colours and the per-agent links.
#include "views/active_agents_widget_view.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "model/deep_links.hpp"
#include "views/empty_widget_message.hpp"

namespace tarnix {

using namespace platform::ui;
using platform::widgetkit::WidgetFamily;

namespace {

std::size_t agentLimit(WidgetFamily family) {
  switch (family) {
    case WidgetFamily::systemSmall:
      return 2;
    case WidgetFamily::systemMedium:
      return 3;
    default:
      return 5;
  }
}

}  // namespace

AnyView TarnixActiveAgentsWidgetView::body(const EnvironmentValues& environment) const {
  const auto family = platform::widgetkit::widgetFamily(environment);
  if (snapshot_.activeAgents().empty()) return EmptyWidgetMessage("No active agents");

  // The texts are shared with the drawn widget rather than copied: they may be long.
  const auto texts = std::make_shared<const TarnixWidgetSnapshot>(snapshot_);
  const auto& agents = texts->activeAgents();
  // The writer's order is the display order; agents past the limit are simply not shown.
  const std::span<const TarnixWidgetAgentSummary> shown(
      agents.data(), std::min(agents.size(), agentLimit(family)));
  return VStack(
      HorizontalAlignment::leading, 8,
      {ForEach(shown, [&](const auto& agent) { return agentRow(agent, family, texts); })});
}

AnyView TarnixActiveAgentsWidgetView::agentRow(const TarnixWidgetAgentSummary& agent,
                                               WidgetFamily family,
                                               const std::shared_ptr<const void>& texts) const {
  std::vector<AnyView> lines{
      HStack(VerticalAlignment::center, 6,
             {Circle().fill(statusColor(agent.status())).frame(7, 7, Alignment::center),
              Text(verbatim, SharedText(agent.title(), texts))
                  .font(Font::system(12, Font::Weight::semibold))
                  .lineLimit(1)})};
  // An empty caption is still a caption: the document chose to send one.
  if (family != WidgetFamily::systemSmall && agent.caption()) {
    lines.push_back(Text(verbatim, SharedText(*agent.caption(), texts))
                        .font(Font::system(10, Font::Weight::regular))
                        .foregroundStyle(HierarchicalShapeStyle::secondary)
                        .lineLimit(2));
  }
  // Primary on the link keeps the title out of the link colour; the caption keeps its own style.
  return Link(agentDeepLink(agent.id()), VStack(HorizontalAlignment::leading, 3, std::move(lines)))
      .foregroundStyle(HierarchicalShapeStyle::primary);
}

Color TarnixActiveAgentsWidgetView::statusColor(std::string_view status) {
  // Exact, case-sensitive matches: any status the host adds, or misspells, reads as in progress.
  if (status == "Done") return Color::green;
  if (status == "Needs review") return Color::red;
  if (status == "Running") return Color::cyan;
  return Color::yellow;
}

}  // namespace tarnix
