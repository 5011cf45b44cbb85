// Instants and their RFC 3339 text: the reader's acceptance table and the UTC writer.
#include "platform/foundation/date.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using platform::foundation::Date;
using platform::foundation::formatRFC3339;
using platform::foundation::parseRFC3339;

namespace {

// Nanoseconds in one second, used to turn a parsed instant into a single count for comparison.
constexpr std::int64_t kSecond = 1'000'000'000;

// Joins whole seconds and nanosecond into one count. A failed parse records its own failure and
// returns 0, so the case shows both why the text was refused and the mismatch. `error()` is only
// read when there is no value.
std::int64_t nanosOf(std::string_view text) {
  auto result = parseRFC3339(text);
  EXPECT_TRUE(result.hasValue()) << text << ": " << (result ? "" : result.error());
  return result ? result->secondsSince1970() * kSecond + result->nanosecond() : 0;
}

// 2026-12-16T02:45:12Z
constexpr std::int64_t kBase = 1797389112;

}  // namespace

// Every text here names one instant. Lower-case `t` and `z` are accepted, and `-00:00` means the
// same as `Z`. For example, 03:45:12+01:00 and 21:15:12-05:30 on the day before both move to
// 02:45:12Z.
TEST(DateParse, AcceptedForms) {
  struct Case {
    const char* text;
    // Signed nanoseconds since 1970, so instants before 1970 are negative: 23:59:59.75 is -1 s +
    // 0.75 s = -250'000'000.
    std::int64_t nanos;
  };
  const Case cases[] = {
      {"2026-12-16T02:45:12Z", kBase * kSecond},
      {"2026-12-16t02:45:12z", kBase * kSecond},
      {"2026-12-16T03:45:12+01:00", kBase * kSecond},
      {"2026-12-15T21:15:12-05:30", kBase * kSecond},
      {"2026-12-16T02:45:12+00:00", kBase * kSecond},
      {"2026-12-16T02:45:12-00:00", kBase * kSecond},
      {"2026-12-16T02:45:12.5Z", kBase * kSecond + 500'000'000},
      {"2026-12-16T02:45:12.123456789Z", kBase * kSecond + 123'456'789},
      // Finer than a nanosecond: the extra digits are dropped, not rounded.
      {"2026-12-16T02:45:12.1234567899999Z", kBase * kSecond + 123'456'789},
      {"1970-01-01T00:00:00Z", 0},
      {"1969-12-31T23:59:59.75Z", -250'000'000},
      {"2024-02-29T00:00:00Z", 1709164800 * kSecond},
      {"2000-02-29T12:00:00Z", 951825600 * kSecond},
      // The offset can carry the instant across a day, month and year.
      {"2026-12-31T23:30:00-01:00", 1798763400 * kSecond},
      {"2262-04-11T23:47:16Z", 9223372036 * kSecond},
      {"1677-09-21T00:12:44Z", -9223372036 * kSecond},
  };
  // The two far-year cases are the last whole seconds whose nanosecond count still fits in a
  // signed 64-bit integer, so the multiplication in nanosOf does not overflow.
  for (const auto& c : cases) EXPECT_EQ(nanosOf(c.text), c.nanos) << c.text;
}

// Each reason is compared as exact text, so any change to the parser's wording must be made here
// too. A character after the seconds that is not `Z`, `+` or `-` counts as a missing zone, as the
// `Q` case shows.
TEST(DateParse, RejectedFormsSayWhy) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"", "empty text is not a date and time"},
      {"2026-12-16", "a date without a time"},
      {"2026-12-16T02:45:12", "no time zone"},
      {"2026-12-16T02:45:12.25", "no time zone"},
      {"2026-12-16T02:45:12Q", "no time zone"},
      {"2026-12-16 02:45:12Z", "expected 'T' between the date and the time"},
      {"2026-12-16T02:45Z", "expected the time as HH:MM:SS after 'T'"},
      {"2026-12-16T2:45:12Z", "expected the time as HH:MM:SS after 'T'"},
      {"2026-12-16T02:45:123Z", "expected the time as HH:MM:SS after 'T'"},
      {"26-12-16T02:45:12Z",
       "not an RFC 3339 date and time (expected YYYY-MM-DDTHH:MM:SS and a time zone)"},
      {"2026/12/16T02:45:12Z",
       "not an RFC 3339 date and time (expected YYYY-MM-DDTHH:MM:SS and a time zone)"},
      {"yesterday", "not an RFC 3339 date and time (expected YYYY-MM-DDTHH:MM:SS and a time zone)"},
      {"2026-00-16T02:45:12Z", "month 00 is out of range"},
      {"2026-13-16T02:45:12Z", "month 13 is out of range"},
      {"2026-12-00T02:45:12Z", "day 00 does not exist in 2026-12"},
      {"2026-04-31T02:45:12Z", "day 31 does not exist in 2026-04"},
      {"2025-02-29T02:45:12Z", "day 29 does not exist in 2025-02"},
      {"1900-02-29T02:45:12Z", "day 29 does not exist in 1900-02"},
      {"2026-12-16T24:00:00Z", "hour 24 is out of range"},
      {"2026-12-16T02:60:12Z", "minute 60 is out of range"},
      {"2026-12-31T23:59:60Z", "second 60 (a leap second) is not accepted"},
      {"2026-12-16T02:45:61Z", "second 61 is out of range"},
      {"2026-12-16T02:45:12.Z", "expected digits after the decimal point"},
      {"2026-12-16T02:45:12+0100", "expected the time zone offset as +HH:MM or -HH:MM"},
      {"2026-12-16T02:45:12+01", "expected the time zone offset as +HH:MM or -HH:MM"},
      {"2026-12-16T02:45:12+1:00", "expected the time zone offset as +HH:MM or -HH:MM"},
      {"2026-12-16T02:45:12+24:00", "time zone offset hour 24 is out of range"},
      {"2026-12-16T02:45:12+01:60", "time zone offset minute 60 is out of range"},
      {"2026-12-16T02:45:12Z ", "unexpected text after the time zone"},
      {"2026-12-16T02:45:12+01:00:00", "unexpected text after the time zone"},
      {"2026-12-16T02:45:12ZZ", "unexpected text after the time zone"},
      // An offset that carries the instant out of the years a UTC text can show.
      {"0000-01-01T00:00:00+00:01",
       "outside the instants that can be written (0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z)"},
      {"9999-12-31T23:59:59-00:01",
       "outside the instants that can be written (0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z)"},
  };
  // ASSERT_FALSE stops the test at the first accepted text, so `error()` is never read from a
  // result that holds a value.
  for (const auto& c : cases) {
    auto result = parseRFC3339(c.text);
    ASSERT_FALSE(result.hasValue()) << c.text;
    EXPECT_EQ(result.error(), c.reason) << c.text;
  }
}

// Every instant with a four-digit year is read, and written back as the same text: whole
// seconds and their nanoseconds are held apart, so the far years keep their precision.
TEST(DateParse, EveryFourDigitYearReadsAndWritesBack) {
  // Seconds and nanosecond are checked apart because several cases lie outside a 64-bit nanosecond
  // count. 2262-04-11T23:47:16.854775808 is 2^63 ns, one past the largest. The 1677 case is
  // -9'223'372'037 s + 145'224'191 ns, one below the smallest.
  const struct {
    const char* text;
    std::int64_t seconds;  // since 1970
    std::int32_t nanosecond;
    const char* written;  // with nine digits of the second
  } cases[] = {
      {"0000-01-01T00:00:00Z", Date::kEarliestSecond, 0, "0000-01-01T00:00:00.000000000Z"},
      {"0001-01-01T00:00:00Z", -62'135'596'800, 0, "0001-01-01T00:00:00.000000000Z"},
      {"0001-01-01T00:30:00+01:00", -62'135'598'600, 0, "0000-12-31T23:30:00.000000000Z"},
      {"1600-02-29T12:00:00.5Z", -11'670'955'200, 500'000'000, "1600-02-29T12:00:00.500000000Z"},
      {"1677-09-21T00:12:43.145224191Z", -9'223'372'037, 145'224'191,
       "1677-09-21T00:12:43.145224191Z"},
      {"1969-12-31T23:59:59.999999999Z", -1, 999'999'999, "1969-12-31T23:59:59.999999999Z"},
      {"2262-04-11T23:47:16.854775808Z", 9'223'372'036, 854'775'808,
       "2262-04-11T23:47:16.854775808Z"},
      {"9999-12-31T23:59:59.999999999Z", Date::kLatestSecond, 999'999'999,
       "9999-12-31T23:59:59.999999999Z"},
      {"9999-12-31T23:59:59+00:00", Date::kLatestSecond, 0, "9999-12-31T23:59:59.000000000Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto date = parseRFC3339(c.text);
    ASSERT_TRUE(date.hasValue()) << date.error();
    EXPECT_EQ(date->secondsSince1970(), c.seconds);
    EXPECT_EQ(date->nanosecond(), c.nanosecond);
    // Nine fraction digits give the whole nanosecond, so this text must parse back to the
    // identical instant.
    EXPECT_EQ(formatRFC3339(*date, 9), c.written);
    EXPECT_EQ(parseRFC3339(formatRFC3339(*date, 9)).value(), *date);
    // The writer's own form, whole seconds, reads back as the same second.
    EXPECT_EQ(parseRFC3339(formatRFC3339(*date)).value(),
              *Date::fromSecondsSince1970(c.seconds, 0));
  }
  // The named ends of the range are the first and last instants the four-digit-year text can show.
  EXPECT_EQ(Date::earliest(), parseRFC3339("0000-01-01T00:00:00Z").value());
  EXPECT_EQ(Date::latest(), parseRFC3339("9999-12-31T23:59:59.999999999Z").value());
}

// Moving an instant past either end of the range stops at that end.
TEST(DateInterval, MovesStopAtTheEndsOfTheRange) {
  // Moves saturate at the ends instead of failing. A NaN interval leaves the date unchanged.
  EXPECT_EQ(Date::latest().addingTimeInterval(1), Date::latest());
  EXPECT_EQ(Date::earliest().addingTimeInterval(-1e300), Date::earliest());
  EXPECT_EQ(Date::fromTimeIntervalSince1970(1e30), Date::latest());
  EXPECT_EQ(Date().addingTimeInterval(std::nan("")), Date());
  // Latest has nanosecond 999'999'999. Half a second back gives 999'999'999 - 500'000'000 =
  // 499'999'999.
  EXPECT_EQ(Date::latest().addingTimeInterval(-0.5).nanosecond(), 499'999'999);
  // Earliest has nanosecond 0 and latest 999'999'999, so the span is the whole-second difference
  // plus 0.999999999.
  EXPECT_DOUBLE_EQ(Date::latest().timeIntervalSince(Date::earliest()),
                   static_cast<double>(Date::kLatestSecond - Date::kEarliestSecond) + 0.999999999);
}

// The `sv` literals keep the NUL inside the view's length, so the parser sees it as text, not as
// the end.
TEST(DateParse, NulInsideTheTextRejects) {
  using namespace std::string_view_literals;
  EXPECT_FALSE(parseRFC3339("2026-12-16T02:45:12Z\0"sv).hasValue());
  EXPECT_FALSE(parseRFC3339("2026-12-16T02:45:1\0Z"sv).hasValue());
}

TEST(DateFormat, UtcWithTheAskedFraction) {
  const Date date(Date::TimePoint(std::chrono::nanoseconds(kBase * kSecond + 987'654'321)));
  EXPECT_EQ(formatRFC3339(date), "2026-12-16T02:45:12Z");
  // The fraction is cut, not rounded: .987654321 to three digits is .987, not .988.
  EXPECT_EQ(formatRFC3339(date, 3), "2026-12-16T02:45:12.987Z");
  EXPECT_EQ(formatRFC3339(date, 9), "2026-12-16T02:45:12.987654321Z");
  // Before 1970 a sub-second instant belongs to the second that starts before it.
  const Date early(Date::TimePoint(std::chrono::nanoseconds(-250'000'000)));
  // -0.25 s lies in second -1, so it is written as 23:59:59 with fraction .75, not as 00:00:00.
  EXPECT_EQ(formatRFC3339(early), "1969-12-31T23:59:59Z");
  EXPECT_EQ(formatRFC3339(early, 2), "1969-12-31T23:59:59.75Z");
}

TEST(DateFormat, ReadsBackEveryDayOfALeapYearAndItsNeighbours) {
  // Day by day from 1999 to 2001: the writer's calendar and the reader's agree.
  for (std::int64_t day = 10592; day < 11688; ++day) {
    // 45296 s past midnight is 12:34:56, giving each day a time away from any day boundary.
    const Date date(Date::TimePoint(std::chrono::seconds(day * 86400 + 45296)));
    const std::string text = formatRFC3339(date);
    auto back = parseRFC3339(text);
    ASSERT_TRUE(back.hasValue()) << text;
    EXPECT_EQ(*back, date) << text;
  }
}

TEST(DateInterval, SecondsSince1970AndBetweenInstants) {
  // This is kBase plus a quarter second, so two fraction digits write it as .25.
  const Date date = Date::fromTimeIntervalSince1970(1797389112.25);
  EXPECT_EQ(formatRFC3339(date, 2), "2026-12-16T02:45:12.25Z");
  EXPECT_DOUBLE_EQ(date.timeIntervalSince1970(), 1797389112.25);
  const Date later = date.addingTimeInterval(900);
  EXPECT_DOUBLE_EQ(later.timeIntervalSince(date), 900);
  // 02:45:12 + 900 s = 03:00:12.
  EXPECT_EQ(formatRFC3339(later), "2026-12-16T03:00:12Z");
  EXPECT_LT(date, later);
}
