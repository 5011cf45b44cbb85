// Minute arithmetic of the current calendar.
#include "platform/foundation/calendar.hpp"

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using platform::foundation::Calendar;
using platform::foundation::Date;
using platform::foundation::parseRFC3339;
constexpr auto kMinute = Calendar::Component::minute;

Date at(const char* text) {
  return parseRFC3339(text).value();
}

TEST(Calendar, AddsWholeMinutesOfElapsedTime) {
  const Calendar& calendar = Calendar::current();
  struct Case {
    const char* from;
    int minutes;
    const char* to;
  };
  const Case cases[] = {
      {"2026-03-01T10:00:00Z", 15, "2026-03-01T10:15:00Z"},
      {"2026-03-01T23:50:00Z", 15, "2026-03-02T00:05:00Z"},  // carries into the next day
      {"2024-02-28T23:59:00Z", 1, "2024-02-29T00:00:00Z"},
      {"2026-03-01T10:00:00Z", -15, "2026-03-01T09:45:00Z"},
      {"2026-03-01T10:00:00Z", 0, "2026-03-01T10:00:00Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " + " + std::to_string(c.minutes));
    EXPECT_EQ(calendar.date(kMinute, c.minutes, at(c.from), false), at(c.to));
  }
  // Fractions of a second are kept.
  Date precise = at("2026-03-01T10:00:00.123456789Z");
  EXPECT_EQ(calendar.date(kMinute, 15, precise, false), precise.addingTimeInterval(900));
}

TEST(Calendar, YieldsNoDateOutsideTheRangeOfADate) {
  const Calendar& calendar = Calendar::current();
  const Date latest = Date::latest();
  const Date earliest = Date::earliest();
  EXPECT_EQ(calendar.date(kMinute, 15, latest, false), std::nullopt);
  EXPECT_EQ(calendar.date(kMinute, -15, earliest, false), std::nullopt);
  EXPECT_EQ(calendar.date(kMinute, std::numeric_limits<int>::max(), latest.addingTimeInterval(-1e9),
                          false),
            std::nullopt);
  // The ends themselves are reached.
  EXPECT_EQ(calendar.date(kMinute, 15, latest.addingTimeInterval(-900), false), latest);
  EXPECT_EQ(calendar.date(kMinute, -15, earliest.addingTimeInterval(900), false), earliest);
}

TEST(Calendar, WrappingKeepsTheLocalHour) {
  // A zone whose offset is not whole hours shows that the local minute is the one that wraps.
  const char* old = std::getenv("TZ");
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("TZ", "UTC-05:45", 1);  // POSIX form: 5 h 45 min east of UTC
  ::tzset();
  const Calendar& calendar = Calendar::current();
  // 10:10Z is 15:55 local: +10 minutes wraps to 15:05 local, 09:20Z.
  EXPECT_EQ(calendar.date(kMinute, 10, at("2026-03-01T10:10:00Z"), true),
            at("2026-03-01T09:20:00Z"));
  EXPECT_EQ(calendar.date(kMinute, -60, at("2026-03-01T10:10:00Z"), true),
            at("2026-03-01T10:10:00Z"));
  if (saved) {
    ::setenv("TZ", saved->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
