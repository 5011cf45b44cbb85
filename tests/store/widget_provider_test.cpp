// The provider: its clock readings, the document it reads (or not), and its completions.
#include "store/widget_provider.hpp"

#include <atomic>
#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "store_fixture.hpp"

namespace {

using platform::foundation::Calendar;
using platform::foundation::Clock;
using platform::foundation::Date;
using platform::foundation::FileManager;
using platform::foundation::parseRFC3339;
using platform::widgetkit::Timeline;
using platform::widgetkit::TimelineProviderContext;
using platform::widgetkit::TimelineReloadPolicy;
using platform::widgetkit::WidgetFamily;
using platform::widgetkit::WidgetRelevance;
using tarnix::TarnixWidgetEntry;
using tarnix::TarnixWidgetProvider;
using tarnix::TarnixWidgetProviderSources;
using tarnix::TarnixWidgetSnapshot;
using tarnix_test::decoded;
using tarnix_test::document;
using tarnix_test::ScratchContainer;

// One fixed instant that the scripted clocks answer, so entry and reload dates can be compared
// exactly.
const Date t0 = parseRFC3339("2026-12-16T03:00:00Z").value();

/// Answers its scripted readings one after the other; a reading past the script is a failure.
class ScriptedClock final : public Clock {
 public:
  explicit ScriptedClock(std::vector<Date> readings) : readings_(std::move(readings)) {}
  Date now() const override {
    // The count goes up even past the script, so reads() reports every call.
    std::size_t index = reads_++;
    if (index >= readings_.size()) {
      ADD_FAILURE() << "clock read " << index + 1 << " times";
      // After the failure is recorded, the last reading is answered again so the test can run to
      // its end.
      return readings_.back();
    }
    return readings_[index];
  }
  std::size_t reads() const { return reads_; }

 private:
  std::vector<Date> readings_;
  mutable std::size_t reads_ = 0;
};

/// A calendar that can add nothing, and remembers what it was asked.
class NoDateCalendar final : public Calendar {
 public:
  std::optional<Date> date(Component component, int value, const Date& date,
                           bool wrappingComponents) const override {
    // Only whether the component is minutes is kept, with the value, the base date and the
    // wrapping flag.
    asked = {component == Component::minute, value, date, wrappingComponents};
    // Answering no date drives the provider onto its path for a failed calendar addition.
    return std::nullopt;
  }
  struct Request {
    bool minute;
    int value;
    Date date;
    bool wrapping;
    friend bool operator==(const Request&, const Request&) = default;
  };
  mutable std::optional<Request> asked;
};

/// A provider on a scripted clock, the given calendar and a scratch container that counts how
/// often the provider takes its file manager.
struct ProviderFixture {
  // The sources capture `this` and the given calendar by reference, so the calendar must outlive
  // the fixture and the fixture must stay where it was built.
  explicit ProviderFixture(std::vector<Date> readings,
                           const Calendar& calendar = Calendar::current())
      : clock(std::move(readings)),
        provider(
            TarnixWidgetProviderSources{[this]() -> const Clock& { return clock; },
                                        [this]() -> const FileManager& {
                                          // Counted on each take, so a test can tell whether and
                                          // how often the provider went to the document.
                                          ++fileManagerTaken;
                                          return container.manager();
                                        },
                                        [&calendar]() -> const Calendar& { return calendar; }}) {}

  ScratchContainer container;
  ScriptedClock clock;
  int fileManagerTaken = 0;
  // Declared last, so the container, clock and counter its sources reach are built before it.
  TarnixWidgetProvider provider;
};

/// Calls `request` with a completion and checks it ran exactly once, on this thread, before
/// `request` returned; answers what the completion was given.
template <class Value, class Request>
Value completedOnce(Request request) {
  int calls = 0;
  std::optional<Value> answer;
  const auto caller = std::this_thread::get_id();
  // The completion takes its value by value and keeps it; a second call would overwrite it and
  // also fail the count below.
  request([&](Value value) {
    ++calls;
    // Same thread as the caller, so the completion is run synchronously, not handed to another
    // thread.
    EXPECT_EQ(std::this_thread::get_id(), caller);
    answer.emplace(std::move(value));
  });
  EXPECT_EQ(calls, 1);
  // value() throws if the completion never ran, ending the test instead of returning nothing.
  return std::move(answer).value();
}

// Three widget families, with large paired with both values of the flag, so each test checks the
// provider ignores the context.
const TimelineProviderContext kContexts[] = {{WidgetFamily::systemSmall, false},
                                             {WidgetFamily::systemMedium, true},
                                             {WidgetFamily::systemLarge, false},
                                             {WidgetFamily::systemLarge, true}};

TEST(Provider, PlaceholderIsTheEmptySnapshotEvenWithADocumentPresent) {
  const Date later = t0.addingTimeInterval(42.5);
  ProviderFixture fixture({t0, later});
  fixture.container.writeDocument(document());

  // Each placeholder reads the clock once and takes no file manager, so the document written above
  // is never seen.
  const TarnixWidgetEntry first = fixture.provider.placeholder(kContexts[0]);
  const TarnixWidgetEntry second = fixture.provider.placeholder(kContexts[1]);
  EXPECT_EQ(first.date(), t0);
  EXPECT_EQ(second.date(), later);
  EXPECT_EQ(first.snapshot(), TarnixWidgetSnapshot::empty());
  // Equal generation times show both placeholders carry the one shared empty snapshot.
  EXPECT_EQ(second.snapshot().generatedAt(), first.snapshot().generatedAt());
  EXPECT_EQ(fixture.fileManagerTaken, 0);
  EXPECT_EQ(fixture.clock.reads(), 2u);
}

TEST(Provider, SnapshotIsTheDocumentAtTheMomentOfTheRequest) {
  // The context changes nothing, a preview included.
  for (const auto& context : kContexts) {
    // One scripted reading: a getSnapshot that read the clock twice would fail the scripted clock.
    ProviderFixture fixture({t0});
    const std::string text = document();
    fixture.container.writeDocument(text);
    const auto entry = completedOnce<TarnixWidgetEntry>(
        [&](auto completion) { fixture.provider.getSnapshot(context, completion); });
    EXPECT_EQ(entry, TarnixWidgetEntry(t0, decoded(text)));
    EXPECT_EQ(entry.relevance(), std::nullopt);
    // One take of the file manager per request: the document is read exactly once.
    EXPECT_EQ(fixture.fileManagerTaken, 1);
    EXPECT_EQ(fixture.clock.reads(), 1u);
  }
}

TEST(Provider, EachRequestReadsTheDocumentAnew) {
  // Four readings for three requests; the spare one is never needed.
  ProviderFixture fixture({t0, t0, t0, t0});
  const std::string a = document({.voiceInteractions = 1});
  const std::string b = document({.voiceInteractions = 2});
  auto snapshot = [&] {
    return completedOnce<TarnixWidgetEntry>(
               [&](auto completion) { fixture.provider.getSnapshot(kContexts[0], completion); })
        .snapshot();
  };
  fixture.container.writeDocument(a);
  EXPECT_EQ(snapshot(), decoded(a));
  fixture.container.renameDocumentInto(b);
  EXPECT_EQ(snapshot(), decoded(b));
  std::filesystem::remove(fixture.container.documentPath());
  EXPECT_EQ(snapshot(), TarnixWidgetSnapshot::empty());
  // Three requests, three takes: nothing is cached between them.
  EXPECT_EQ(fixture.fileManagerTaken, 3);
}

TEST(Provider, TimelineIsOneEntryReloadingFifteenMinutesAfterTheDocumentWasLoaded) {
  struct Case {
    const char* name;
    bool withDocument;
  };
  for (const Case& c : {Case{"document", true}, Case{"no document", false}}) {
    SCOPED_TRACE(c.name);
    // The second reading stands for the moment the load finished, 2.75 s after the entry's date.
    const Date loaded = t0.addingTimeInterval(2.75);  // the load took 2.75 s
    ProviderFixture fixture({t0, loaded});
    const std::string text = document();
    if (c.withDocument) fixture.container.writeDocument(text);

    const auto timeline = completedOnce<Timeline<TarnixWidgetEntry>>(
        [&](auto completion) { fixture.provider.getTimeline(kContexts[2], completion); });
    ASSERT_EQ(timeline.entries().size(), 1u);
    const TarnixWidgetEntry& entry = timeline.entries().front();
    EXPECT_EQ(entry.date(), t0);
    EXPECT_EQ(entry.snapshot(), c.withDocument ? decoded(text) : TarnixWidgetSnapshot::empty());
    // The reload time is counted from the second reading, not from the entry date: t0 + 2.75 s +
    // 900 s.
    EXPECT_EQ(timeline.policy(), TimelineReloadPolicy::after(loaded.addingTimeInterval(900)));
    // 900 s is fifteen minutes; 900 + 2.75 = 902.75 s between the entry date and the reload.
    EXPECT_DOUBLE_EQ(timeline.policy().reloadDate()->timeIntervalSince(entry.date()), 902.75);
    EXPECT_EQ(fixture.clock.reads(), 2u);
    EXPECT_EQ(fixture.fileManagerTaken, 1);
  }
}

TEST(Provider, TimelineWithoutACalendarDateReloadsFromAThirdReading) {
  NoDateCalendar calendar;
  const Date loaded = t0.addingTimeInterval(1);
  const Date fallback = t0.addingTimeInterval(3);
  // Three readings: the entry date, the base handed to the calendar, and the base for the fallback
  // reload.
  ProviderFixture fixture({t0, loaded, fallback}, calendar);

  const auto timeline = completedOnce<Timeline<TarnixWidgetEntry>>(
      [&](auto completion) { fixture.provider.getTimeline(kContexts[0], completion); });
  // The calendar is asked to add 15 minutes to the post-load reading, without wrapping.
  EXPECT_EQ(calendar.asked, (NoDateCalendar::Request{true, 15, loaded, false}));
  ASSERT_EQ(timeline.entries().size(), 1u);
  EXPECT_EQ(timeline.entries().front().date(), t0);
  // With no calendar date the reload is the third reading plus 900 s, t0 + 903 s.
  EXPECT_EQ(timeline.policy(), TimelineReloadPolicy::after(fallback.addingTimeInterval(900)));
  EXPECT_EQ(fixture.clock.reads(), 3u);
}

// A default-constructed provider answers a default WidgetRelevance, once and on this thread.
TEST(Provider, RelevanceIsTheFrameworksDefault) {
  const TarnixWidgetProvider provider;
  const auto relevance =
      completedOnce<WidgetRelevance>([&](auto completion) { provider.relevance(completion); });
  EXPECT_EQ(relevance, WidgetRelevance{});
}

TEST(Provider, DefaultSourcesAreTheSystemClockAndTheDefaultManagerTakenAfresh) {
  ScratchContainer first;
  ScratchContainer second;
  const std::string a = document({.voiceInteractions = 1});
  const std::string b = document({.voiceInteractions = 2});
  first.writeDocument(a);
  second.writeDocument(b);
  const TarnixWidgetProvider provider;
  auto snapshotIn = [&](const ScratchContainer& container) {
    // The default containers root is process-wide; it is switched before each request and reset
    // below so later tests see the default again.
    FileManager::setDefaultContainersRoot(container.root());
    return completedOnce<TarnixWidgetEntry>(
        [&](auto completion) { provider.getSnapshot(kContexts[0], completion); });
  };

  // The two system-clock readings bracket both requests, so each entry date must fall between them
  // and in call order.
  const Date before = Clock::system().now();
  const TarnixWidgetEntry fromFirst = snapshotIn(first);
  const TarnixWidgetEntry fromSecond = snapshotIn(second);
  const Date after = Clock::system().now();
  FileManager::resetDefaultContainersRoot();

  // Each request sees its own container's document, which shows the default manager is taken anew
  // per request rather than kept from the first.
  EXPECT_EQ(fromFirst.snapshot(), decoded(a));
  EXPECT_EQ(fromSecond.snapshot(), decoded(b));
  EXPECT_LE(before, fromFirst.date());
  EXPECT_LE(fromFirst.date(), fromSecond.date());
  EXPECT_LE(fromSecond.date(), after);
}

}  // namespace
