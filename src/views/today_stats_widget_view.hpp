// The today's-stats widget's view: today's counters, as three rows (small) or a two-column grid.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "model/snapshot.hpp"
#include "platform/ui/environment.hpp"
#include "platform/ui/view.hpp"

namespace tarnix {

/// A figure shown by the stats view: a counter, or the sum of two, which may leave the
/// signed 64-bit range and is kept exact all the same.
__extension__ using StatFigure = __int128;

/// Shows the five counters as three labelled numbers in the small family (agents, voice, review)
/// and four tiles elsewhere (agent tasks, completed, voice, needs review). The review figure is
/// the failures and the log review comments together.
class TarnixTodayStatsWidgetView {
 public:
  explicit TarnixTodayStatsWidgetView(TarnixWidgetTodayStats stats) : stats_(std::move(stats)) {}

  const TarnixWidgetTodayStats& stats() const { return stats_; }
  platform::ui::AnyView body(const platform::ui::EnvironmentValues& environment) const;

 private:
  static platform::ui::AnyView statRow(StatFigure value, std::string label);
  static platform::ui::AnyView statTile(StatFigure value, std::string label);

  TarnixWidgetTodayStats stats_;
};

}  // namespace tarnix
