// Instants and their RFC 3339 text: the reader's acceptance table and the UTC writer.
#include "platform/foundation/date.hpp"

#include <gtest/gtest.h>

#include <cstdint>

using platform::foundation::Date;
using platform::foundation::formatRFC3339;
using platform::foundation::parseRFC3339;

namespace {

std::int64_t nanosOf(std::string_view text) {
  auto result = parseRFC3339(text);
  EXPECT_TRUE(result.hasValue()) << text << ": " << (result ? "" : result.error());
  return result ? result->timePoint().time_since_epoch().count() : 0;
}

constexpr std::int64_t kSecond = 1'000'000'000;
// 2026-12-16T02:45:12Z
constexpr std::int64_t kBase = 1797389112;

}  // namespace

TEST(DateParse, AcceptedForms) {
  struct Case {
    const char* text;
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
  for (const auto& c : cases) EXPECT_EQ(nanosOf(c.text), c.nanos) << c.text;
}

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
      {"2262-04-11T23:47:17Z", "outside the instants that can be held (1677-09-21 to 2262-04-11)"},
      {"0001-01-01T00:00:00Z", "outside the instants that can be held (1677-09-21 to 2262-04-11)"},
  };
  for (const auto& c : cases) {
    auto result = parseRFC3339(c.text);
    ASSERT_FALSE(result.hasValue()) << c.text;
    EXPECT_EQ(result.error(), c.reason) << c.text;
  }
}

// The writer's form ("YYYY-MM-DDTHH:MM:SSZ") has a reader of its own; with any byte at any of
// its positions it must agree with the general reader, which the same text with a fraction of
// ".0" goes to.
TEST(DateParse, WritersFormAgreesWithTheGeneralReader) {
  for (const std::string base : {"2026-12-16T02:45:12Z", "2000-02-29T23:59:59Z"}) {
    for (std::size_t position = 0; position < base.size(); ++position) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text = base;
        text[position] = static_cast<char>(byte);
        if (text.back() != 'Z') continue;  // no longer the writer's form
        std::string general = text;
        general.insert(19, ".0");
        const auto quick = parseRFC3339(text);
        const auto full = parseRFC3339(general);
        ASSERT_EQ(quick.hasValue(), full.hasValue()) << text;
        if (quick.hasValue()) {
          ASSERT_EQ(*quick, *full) << text;
        }
      }
    }
  }
}

TEST(DateParse, NulInsideTheTextRejects) {
  using namespace std::string_view_literals;
  EXPECT_FALSE(parseRFC3339("2026-12-16T02:45:12Z\0"sv).hasValue());
  EXPECT_FALSE(parseRFC3339("2026-12-16T02:45:1\0Z"sv).hasValue());
}

TEST(DateFormat, UtcWithTheAskedFraction) {
  const Date date(Date::TimePoint(std::chrono::nanoseconds(kBase * kSecond + 987'654'321)));
  EXPECT_EQ(formatRFC3339(date), "2026-12-16T02:45:12Z");
  EXPECT_EQ(formatRFC3339(date, 3), "2026-12-16T02:45:12.987Z");
  EXPECT_EQ(formatRFC3339(date, 9), "2026-12-16T02:45:12.987654321Z");
  // Before 1970 a sub-second instant belongs to the second that starts before it.
  const Date early(Date::TimePoint(std::chrono::nanoseconds(-250'000'000)));
  EXPECT_EQ(formatRFC3339(early), "1969-12-31T23:59:59Z");
  EXPECT_EQ(formatRFC3339(early, 2), "1969-12-31T23:59:59.75Z");
}

TEST(DateFormat, ReadsBackEveryDayOfALeapYearAndItsNeighbours) {
  // Day by day from 1999 to 2001: the writer's calendar and the reader's agree.
  for (std::int64_t day = 10592; day < 11688; ++day) {
    const Date date(Date::TimePoint(std::chrono::seconds(day * 86400 + 45296)));
    const std::string text = formatRFC3339(date);
    auto back = parseRFC3339(text);
    ASSERT_TRUE(back.hasValue()) << text;
    EXPECT_EQ(*back, date) << text;
  }
}

TEST(DateInterval, SecondsSince1970AndBetweenInstants) {
  const Date date = Date::fromTimeIntervalSince1970(1797389112.25);
  EXPECT_EQ(formatRFC3339(date, 2), "2026-12-16T02:45:12.25Z");
  EXPECT_DOUBLE_EQ(date.timeIntervalSince1970(), 1797389112.25);
  const Date later = date.addingTimeInterval(900);
  EXPECT_DOUBLE_EQ(later.timeIntervalSince(date), 900);
  EXPECT_EQ(formatRFC3339(later), "2026-12-16T03:00:12Z");
  EXPECT_LT(date, later);
}
