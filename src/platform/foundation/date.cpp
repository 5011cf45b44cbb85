// Instants and their RFC 3339 text: a strict, calendar-checked reader and a UTC writer.
#include "platform/foundation/date.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::foundation {

namespace {

constexpr std::int64_t kNanosPerSecond = Date::kNanosecondsPerSecond;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
constexpr std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Counting the year from March puts February and its leap day at the end, so no earlier month's
  // offset depends on the year; e.g. 2000-03-01 gives era 5, dayOfYear 0, dayOfEra 0 and 5*146097
  // - 719468 = 11017.
  year -= month <= 2 ? 1 : 0;
  // Floor division into 400-year eras of 146097 days each, so negative years fall into the era
  // below rather than rounding toward zero.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

constexpr Civil civilFromDays(std::int64_t days) {
  // Shifts the origin to 0000-03-01 and inverts daysFromCivil; for 0 days: era 4, dayOfEra 135080,
  // yearOfEra 369, dayOfYear 306, mp 10, giving month 1, day 1 and year 369 + 1600 + 1 = 1970.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
  return {year, month, day};
}

constexpr bool isLeapYear(std::int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr unsigned daysInMonth(std::int64_t year, unsigned month) {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads `count` digits at `pos`; false when any of them is not a digit or the text ends.
bool readDigits(std::string_view text, std::size_t pos, std::size_t count, unsigned& out) {
  // The bound is checked first so no character past the end is read; `out` keeps its old value on
  // failure.
  if (pos + count > text.size()) return false;
  unsigned value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (!isDigit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  out = value;
  return true;
}

std::string twoDigits(unsigned value) {
  // Keeps only the last two digits (123 gives "23"), which is why a year is written as its
  // hundreds and its remainder in two calls.
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

std::string rangeError(const char* what, unsigned value) {
  return std::string(what) + " " + twoDigits(value) + " is out of range";
}

}  // namespace

Date Date::fromTimeIntervalSince1970(double seconds) {
  return Date().addingTimeInterval(seconds);
}

double Date::timeIntervalSince1970() const {
  return timeIntervalSince(Date());
}

double Date::timeIntervalSince(const Date& other) const {
  // Whole seconds and the fraction apart, so large instants keep their sub-second part.
  return static_cast<double>(seconds_ - other.seconds_) +
         static_cast<double>(nanosecond_ - other.nanosecond_) / 1e9;
}

Date Date::addingTimeInterval(double seconds) const {
  // A NaN move leaves the instant unchanged; clamping to one span keeps the cast to int64 below
  // from overflowing, infinities included.
  if (std::isnan(seconds)) return *this;
  // Past the width of the whole range, any move ends at one of its ends.
  constexpr auto kSpan = static_cast<double>(kLatestSecond - kEarliestSecond + 1);
  seconds = std::clamp(seconds, -kSpan, kSpan);
  // Flooring keeps the fraction in [0, 1) for negative moves too: -0.25 s becomes -1 s plus
  // 750000000 ns.
  const double whole = std::floor(seconds);
  std::int64_t moved = seconds_ + static_cast<std::int64_t>(whole);
  std::int64_t nanos = nanosecond_ + std::llround((seconds - whole) * 1e9);
  // The sum stays below two seconds' worth of nanoseconds, so one carry is enough; e.g. 900000000
  // ns plus 0.2 s gives 100000000 ns and one more second.
  if (nanos >= kNanosecondsPerSecond) {
    nanos -= kNanosecondsPerSecond;
    moved += 1;
  }
  // Results past either end stop at that end instead of failing.
  if (moved < kEarliestSecond) return earliest();
  if (moved > kLatestSecond) return latest();
  return *fromSecondsSince1970(moved, static_cast<std::int32_t>(nanos));
}

Result<Date, std::string> parseRFC3339(std::string_view text) {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (text.empty()) return fail(std::string("empty text is not a date and time"));
  // Operands run left to right, so each length test guards the index after it; a digit at position
  // 10 rejects a three-digit day, and a five-digit year fails at the '-' test.
  if (!readDigits(text, 0, 4, year) || text.size() < 5 || text[4] != '-' ||
      !readDigits(text, 5, 2, month) || text.size() < 8 || text[7] != '-' ||
      !readDigits(text, 8, 2, day) || (text.size() > 10 && isDigit(text[10]))) {
    return fail(
        std::string("not an RFC 3339 date and time (expected YYYY-MM-DDTHH:MM:SS"
                    " and a time zone)"));
  }
  if (text.size() == 10) return fail(std::string("a date without a time"));
  if (text[10] != 'T' && text[10] != 't') {
    return fail(std::string("expected 'T' between the date and the time"));
  }
  if (!readDigits(text, 11, 2, hour) || text.size() < 14 || text[13] != ':' ||
      !readDigits(text, 14, 2, minute) || text.size() < 17 || text[16] != ':' ||
      !readDigits(text, 17, 2, second) || (text.size() > 19 && isDigit(text[19]))) {
    return fail(std::string("expected the time as HH:MM:SS after 'T'"));
  }
  // The month is checked before the day because `daysInMonth` indexes its table by it; 2023-02-29
  // is refused as "day 29 does not exist in 2023-02".
  if (month < 1 || month > 12) return fail(rangeError("month", month));
  if (day < 1 || day > daysInMonth(year, month)) {
    return fail("day " + twoDigits(day) + " does not exist in " + std::string(text.substr(0, 7)));
  }
  if (hour > 23) return fail(rangeError("hour", hour));
  if (minute > 59) return fail(rangeError("minute", minute));
  // An instant here is a count of SI seconds without leap seconds, so :60 has no place.
  if (second == 60) return fail(std::string("second 60 (a leap second) is not accepted"));
  if (second > 59) return fail(rangeError("second", second));

  std::size_t pos = 19;
  std::int64_t fraction = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    // Each digit takes the next tenth of the remaining nanosecond scale: ".5" gives 500000000,
    // ".000000001" gives 1.
    std::int64_t scale = kNanosPerSecond;
    while (pos < text.size() && isDigit(text[pos])) {
      // Digits past the ninth are finer than a nanosecond and are dropped.
      if (scale > 1) {
        scale /= 10;
        fraction += (text[pos] - '0') * scale;
      }
      ++pos;
    }
    if (pos == start) return fail(std::string("expected digits after the decimal point"));
  }

  if (pos == text.size()) return fail(std::string("no time zone"));
  std::int64_t offsetSeconds = 0;
  const char zone = text[pos];
  if (zone == 'Z' || zone == 'z') {
    ++pos;
  } else if (zone == '+' || zone == '-') {
    unsigned offsetHour = 0, offsetMinute = 0;
    // The length test before `text[pos + 3]` keeps that read inside the text; readDigits checks
    // the bounds of the rest.
    if (!readDigits(text, pos + 1, 2, offsetHour) || pos + 3 >= text.size() ||
        text[pos + 3] != ':' || !readDigits(text, pos + 4, 2, offsetMinute)) {
      return fail(std::string("expected the time zone offset as +HH:MM or -HH:MM"));
    }
    if (offsetHour > 23) return fail(rangeError("time zone offset hour", offsetHour));
    if (offsetMinute > 59) return fail(rangeError("time zone offset minute", offsetMinute));
    // "+05:30" is 19800 seconds, so 12:00:00+05:30 becomes 06:30:00Z when it is subtracted below.
    offsetSeconds = static_cast<std::int64_t>(offsetHour * 3600 + offsetMinute * 60);
    if (zone == '-') offsetSeconds = -offsetSeconds;
    pos += 6;
  } else {
    return fail(std::string("no time zone"));
  }
  // The offset takes exactly six characters; anything after it, even spaces, is refused.
  if (pos != text.size()) return fail(std::string("unexpected text after the time zone"));

  // The local time minus its offset is the instant in UTC.
  const std::int64_t seconds =
      daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
  // The zone can carry an instant of year 0000 or 9999 out of the years its UTC text can show.
  auto date = Date::fromSecondsSince1970(seconds, static_cast<std::int32_t>(fraction));
  if (!date) {
    return fail(std::string(
        "outside the instants that can be written (0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z)"));
  }
  return *date;
}

std::string formatRFC3339(const Date& date, int fractionDigits) {
  const std::int64_t seconds = date.secondsSince1970();
  const std::int64_t subsecond = date.nanosecond();
  // C++ division truncates toward zero, so a negative remainder moves the instant to the day
  // before: -1 second gives days -1 and secondOfDay 86399, written 1969-12-31T23:59:59Z.
  std::int64_t days = seconds / 86400;
  std::int64_t secondOfDay = seconds % 86400;
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    days -= 1;
  }
  const Civil civil = civilFromDays(days);
  const auto hms = static_cast<unsigned>(secondOfDay);

  std::string out;
  out.reserve(32);
  const auto year = static_cast<unsigned>(civil.year);
  out += twoDigits(year / 100);
  out += twoDigits(year % 100);
  out += '-';
  out += twoDigits(civil.month);
  out += '-';
  out += twoDigits(civil.day);
  out += 'T';
  out += twoDigits(hms / 3600);
  out += ':';
  out += twoDigits(hms / 60 % 60);
  out += ':';
  out += twoDigits(hms % 60);
  // Up to nine fraction digits, truncated rather than rounded: 123456789 ns with three digits
  // gives ".123"; zero or fewer digits write no fraction at all.
  if (fractionDigits > 0) {
    if (fractionDigits > 9) fractionDigits = 9;
    out += '.';
    std::int64_t scale = kNanosPerSecond;
    for (int i = 0; i < fractionDigits; ++i) {
      scale /= 10;
      out += static_cast<char>('0' + subsecond / scale % 10);
    }
  }
  // The text is in UTC, whatever offset the parsed text carried.
  out += 'Z';
  return out;
}

}  // namespace platform::foundation
