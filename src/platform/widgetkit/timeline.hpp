// The timeline contracts between a widget's provider and the widget host: entries, timelines
// and their reload policies, the context of a request, and the provider's operations.
#pragma once

#include <concepts>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/widgetkit/widget_family.hpp"

namespace platform::widgetkit {

/// How much an entry matters to the user, for a host that orders widgets by it.
struct TimelineEntryRelevance {
  double score = 0;
  /// How long the score holds from the entry's date, in seconds; 0 until the next entry.
  double duration = 0;
  friend bool operator==(const TimelineEntryRelevance&, const TimelineEntryRelevance&) = default;
};

/// What an entry type gives the host: the instant it is shown from (`date()`) and its relevance.
template <class Entry>
concept TimelineEntry = std::copy_constructible<Entry> && requires(const Entry& entry) {
  { entry.date() } -> std::convertible_to<foundation::Date>;
  { entry.relevance() } -> std::same_as<std::optional<TimelineEntryRelevance>>;
};

/// The framework's default for an entry that states no relevance of its own: none.
struct DefaultTimelineEntryRelevance {
  std::optional<TimelineEntryRelevance> relevance() const { return std::nullopt; }
  friend bool operator==(const DefaultTimelineEntryRelevance&,
                         const DefaultTimelineEntryRelevance&) = default;
};

/// When the host should ask for the next timeline.
class TimelineReloadPolicy {
 public:
  enum class Kind {
    /// Once the last entry's date has passed.
    atEnd,
    /// Not of its own accord; only when the widget's application asks.
    never,
    /// Once `date()` has passed.
    after,
  };

  static TimelineReloadPolicy atEnd() { return TimelineReloadPolicy(Kind::atEnd, std::nullopt); }
  static TimelineReloadPolicy never() { return TimelineReloadPolicy(Kind::never, std::nullopt); }
  static TimelineReloadPolicy after(foundation::Date date) {
    return TimelineReloadPolicy(Kind::after, date);
  }

  Kind kind() const { return kind_; }
  bool isAtEnd() const { return kind_ == Kind::atEnd; }
  bool isNever() const { return kind_ == Kind::never; }
  /// The reload date of an `after` policy; none for the others.
  const std::optional<foundation::Date>& reloadDate() const { return date_; }

  friend bool operator==(const TimelineReloadPolicy&, const TimelineReloadPolicy&) = default;

 private:
  TimelineReloadPolicy(Kind kind, std::optional<foundation::Date> date)
      : kind_(kind), date_(date) {}
  Kind kind_;
  std::optional<foundation::Date> date_;
};

/// The entries a widget shows one after the other, and when to ask for more.
template <TimelineEntry Entry>
class Timeline {
 public:
  Timeline(std::vector<Entry> entries, TimelineReloadPolicy policy)
      : entries_(std::move(entries)), policy_(std::move(policy)) {}

  const std::vector<Entry>& entries() const { return entries_; }
  const TimelineReloadPolicy& policy() const { return policy_; }

 private:
  std::vector<Entry> entries_;
  TimelineReloadPolicy policy_;
};

/// What the host tells a provider about a request: the size it draws in, and whether the
/// entry is for a preview in the widget gallery.
class TimelineProviderContext {
 public:
  TimelineProviderContext(WidgetFamily family, bool isPreview)
      : family_(family), isPreview_(isPreview) {}

  WidgetFamily family() const { return family_; }
  bool isPreview() const { return isPreview_; }

 private:
  WidgetFamily family_;
  bool isPreview_;
};

/// A span of time in which a widget matters more to the user.
struct WidgetRelevanceAttribute {
  foundation::Date start;
  foundation::Date end;
  friend bool operator==(const WidgetRelevanceAttribute&,
                         const WidgetRelevanceAttribute&) = default;
};

/// A provider's answer to `relevance()`: the framework's default holds no attributes.
struct WidgetRelevance {
  std::vector<WidgetRelevanceAttribute> attributes;
  friend bool operator==(const WidgetRelevance&, const WidgetRelevance&) = default;
};

/// The framework's default `relevance()`: answers with no relevance, at once. The host calls it
/// as an asynchronous operation, so the answer comes through `completion`.
struct DefaultTimelineProviderRelevance {
  void relevance(const std::function<void(WidgetRelevance)>& completion) const {
    completion(WidgetRelevance{});
  }
};

/// A widget's provider, as the host calls it: `placeholder` answers at once; `getSnapshot` and
/// `getTimeline` answer through their completions; `relevance` through its completion.
template <class Provider>
concept TimelineProvider = TimelineEntry<typename Provider::Entry> &&
    requires(const Provider& provider, const TimelineProviderContext& context,
             std::function<void(typename Provider::Entry)> entryCompletion,
             std::function<void(Timeline<typename Provider::Entry>)> timelineCompletion,
             std::function<void(WidgetRelevance)> relevanceCompletion) {
  { provider.placeholder(context) } -> std::same_as<typename Provider::Entry>;
  provider.getSnapshot(context, entryCompletion);
  provider.getTimeline(context, timelineCompletion);
  provider.relevance(relevanceCompletion);
};

}  // namespace platform::widgetkit
