// The provider's three requests, with their clock readings in the order the host relies on:
// the entry's date before the document is read, the reload date after.
#include "store/widget_provider.hpp"

#include "store/snapshot_loader.hpp"

namespace tarnix {

using platform::widgetkit::Timeline;
using platform::widgetkit::TimelineProviderContext;
using platform::widgetkit::TimelineReloadPolicy;

TarnixWidgetEntry TarnixWidgetProvider::placeholder(const TimelineProviderContext&) const {
  Date date = sources_.clock().now();
  return TarnixWidgetEntry(date, TarnixWidgetSnapshot::empty());
}

TarnixWidgetEntry TarnixWidgetProvider::currentEntry() const {
  Date date = sources_.clock().now();
  return TarnixWidgetEntry(date, TarnixWidgetSnapshotLoader::load(sources_.fileManager()));
}

void TarnixWidgetProvider::getSnapshot(
    const TimelineProviderContext&,
    const std::function<void(TarnixWidgetEntry)>& completion) const {
  completion(currentEntry());
}

void TarnixWidgetProvider::getTimeline(
    const TimelineProviderContext&,
    const std::function<void(Timeline<TarnixWidgetEntry>)>& completion) const {
  TarnixWidgetEntry entry = currentEntry();
  const platform::foundation::Calendar& calendar = sources_.calendar();
  Date loaded = sources_.clock().now();
  std::optional<Date> reload = calendar.date(platform::foundation::Calendar::Component::minute,
                                             kReloadMinutes, loaded, /*wrappingComponents=*/false);
  if (!reload) reload = sources_.clock().now().addingTimeInterval(kReloadFallbackSeconds);
  completion(Timeline<TarnixWidgetEntry>({std::move(entry)}, TimelineReloadPolicy::after(*reload)));
}

}  // namespace tarnix
