// The active-agents widget's view: the first agent tasks of the snapshot, each a link to its agent.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "model/snapshot.hpp"
#include "platform/ui/environment.hpp"
#include "platform/ui/style.hpp"
#include "platform/ui/view.hpp"
#include "platform/widgetkit/widget_family.hpp"

namespace tarnix {

/// Shows up to 2 (small), 3 (medium) or 5 agents in the document's order, with a status dot, the
/// title and, outside the small family, the caption. The family comes from the environment.
class TarnixActiveAgentsWidgetView {
 public:
  explicit TarnixActiveAgentsWidgetView(TarnixWidgetSnapshot snapshot)
      : snapshot_(std::move(snapshot)) {}

  const TarnixWidgetSnapshot& snapshot() const { return snapshot_; }
  platform::ui::AnyView body(const platform::ui::EnvironmentValues& environment) const;

 private:
  /// `texts` keeps the agent's texts alive for as long as the drawn widget shows them.
  platform::ui::AnyView agentRow(const TarnixWidgetAgentSummary& agent,
                                 platform::widgetkit::WidgetFamily family,
                                 const std::shared_ptr<const void>& texts) const;
  static platform::ui::Color statusColor(std::string_view status);

  TarnixWidgetSnapshot snapshot_;
};

}  // namespace tarnix
