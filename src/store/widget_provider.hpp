// The provider behind every widget: the placeholder, the quick-look snapshot and the timeline,
// each built from the document as it is at the moment of the request.
#pragma once

#include <functional>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/file_manager.hpp"
#include "platform/widgetkit/timeline.hpp"
#include "store/widget_entry.hpp"

namespace tarnix {

/// Where a provider takes its clock, file manager and calendar from. The defaults are the
/// system's: the real clock, the default file manager and the current calendar, the latter two
/// taken afresh at every request.
struct TarnixWidgetProviderSources {
  std::function<const platform::foundation::Clock&()> clock = &platform::foundation::Clock::system;
  std::function<const platform::foundation::FileManager&()> fileManager =
      &platform::foundation::FileManager::defaultManager;
  std::function<const platform::foundation::Calendar&()> calendar =
      &platform::foundation::Calendar::current;
};

/// Holds nothing between requests; every operation runs to its end on the calling thread and
/// calls its completion there, once, before it returns. The context is never consulted.
class TarnixWidgetProvider : public platform::widgetkit::DefaultTimelineProviderRelevance {
 public:
  using Entry = TarnixWidgetEntry;

  /// How long a timeline lasts before the host should ask again.
  static constexpr int kReloadMinutes = 15;
  /// The same span in seconds, for a calendar that cannot add the minutes.
  static constexpr double kReloadFallbackSeconds = 900.0;

  TarnixWidgetProvider() = default;
  explicit TarnixWidgetProvider(TarnixWidgetProviderSources sources)
      : sources_(std::move(sources)) {}

  /// The entry shown while nothing is known yet: now, with the empty snapshot. Never reads the
  /// document.
  TarnixWidgetEntry placeholder(const platform::widgetkit::TimelineProviderContext& context) const;

  /// One entry: the moment of the request, with the document loaded now.
  void getSnapshot(const platform::widgetkit::TimelineProviderContext& context,
                   const std::function<void(TarnixWidgetEntry)>& completion) const;

  /// A timeline of that one entry, reloading 15 minutes after a clock reading taken once the
  /// document is loaded.
  void getTimeline(const platform::widgetkit::TimelineProviderContext& context,
                   const std::function<void(platform::widgetkit::Timeline<TarnixWidgetEntry>)>&
                       completion) const;

 private:
  TarnixWidgetEntry currentEntry() const;

  TarnixWidgetProviderSources sources_;
};

static_assert(platform::widgetkit::TimelineProvider<TarnixWidgetProvider>);

}  // namespace tarnix
