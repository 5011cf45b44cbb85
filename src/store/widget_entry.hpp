// The one entry type of all the widgets: the moment it applies from and the snapshot it shows.
#pragma once

#include <string>
#include <utility>

#include "model/snapshot.hpp"
#include "platform/foundation/date.hpp"
#include "platform/widgetkit/timeline.hpp"

namespace tarnix {

/// An entry keeps the framework's default relevance, which is none.
class TarnixWidgetEntry : public platform::widgetkit::DefaultTimelineEntryRelevance {
 public:
  TarnixWidgetEntry(Date date, TarnixWidgetSnapshot snapshot)
      : date_(date), snapshot_(std::move(snapshot)) {}

  const Date& date() const { return date_; }
  const TarnixWidgetSnapshot& snapshot() const { return snapshot_; }

  friend bool operator==(const TarnixWidgetEntry&, const TarnixWidgetEntry&) = default;

 private:
  Date date_;
  TarnixWidgetSnapshot snapshot_;
};

static_assert(platform::widgetkit::TimelineEntry<TarnixWidgetEntry>);

/// The entry as the host keeps it in its records: the JSON object members
/// `"snapshot":{…}`, the snapshot in the writer's form.
std::string timelineEntryArchive(const TarnixWidgetEntry& entry);

}  // namespace tarnix
