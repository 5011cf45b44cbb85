// An instant in time with nanosecond precision, and its RFC 3339 text.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/result.hpp"

namespace platform::foundation {

/// An instant between 0000-01-01T00:00:00Z and 9999-12-31T23:59:59.999999999Z: every instant
/// whose UTC text has a four-digit year. Whole seconds and the nanoseconds within the second
/// are kept apart, so the whole range holds nanosecond precision.
class Date {
 public:
  using TimePoint = std::chrono::sys_time<std::chrono::nanoseconds>;

  /// The first and the last second of the range, in seconds since 1970.
  static constexpr std::int64_t kEarliestSecond = -62'167'219'200;  // 0000-01-01T00:00:00Z
  static constexpr std::int64_t kLatestSecond = 253'402'300'799;    // 9999-12-31T23:59:59Z
  static constexpr std::int32_t kNanosecondsPerSecond = 1'000'000'000;

  /// 1970-01-01T00:00:00Z.
  constexpr Date() = default;
  /// Any instant a system clock gives (nanoseconds since 1970 stay well inside the range).
  constexpr explicit Date(TimePoint timePoint)
      : seconds_(floorDivide(timePoint.time_since_epoch().count())),
        nanosecond_(static_cast<std::int32_t>(timePoint.time_since_epoch().count() -
                                              seconds_ * kNanosecondsPerSecond)) {}
  /// The instant `seconds` and `nanosecond` (0 to 999,999,999) after 1970; none outside the
  /// range.
  static constexpr std::optional<Date> fromSecondsSince1970(std::int64_t seconds,
                                                            std::int32_t nanosecond) {
    if (seconds < kEarliestSecond || seconds > kLatestSecond || nanosecond < 0 ||
        nanosecond >= kNanosecondsPerSecond) {
      return std::nullopt;
    }
    Date date;
    date.seconds_ = seconds;
    date.nanosecond_ = nanosecond;
    return date;
  }
  static constexpr Date earliest() { return *fromSecondsSince1970(kEarliestSecond, 0); }
  static constexpr Date latest() {
    return *fromSecondsSince1970(kLatestSecond, kNanosecondsPerSecond - 1);
  }
  /// Seconds since 1970 as a fraction; beyond the range, the nearest instant in it.
  static Date fromTimeIntervalSince1970(double seconds);

  /// Whole seconds since 1970, rounded down: an instant before 1970 belongs to the second that
  /// starts before it.
  constexpr std::int64_t secondsSince1970() const { return seconds_; }
  /// Nanoseconds into that second.
  constexpr std::int32_t nanosecond() const { return nanosecond_; }

  double timeIntervalSince1970() const;
  /// Seconds from `other` to this instant.
  double timeIntervalSince(const Date& other) const;
  /// This instant moved by `seconds`; beyond the range, the nearest instant in it.
  Date addingTimeInterval(double seconds) const;

  friend constexpr auto operator<=>(const Date&, const Date&) = default;

 private:
  static constexpr std::int64_t floorDivide(std::int64_t nanoseconds) {
    const std::int64_t q = nanoseconds / kNanosecondsPerSecond;
    return nanoseconds % kNanosecondsPerSecond < 0 ? q - 1 : q;
  }

  std::int64_t seconds_ = 0;
  std::int32_t nanosecond_ = 0;
};

/// Reads an RFC 3339 date-time: `YYYY-MM-DDTHH:MM:SS[.fraction](Z|±HH:MM)`, `t` and `z` in
/// either case, calendar-checked. The error is the reason the text is not one.
Result<Date, std::string> parseRFC3339(std::string_view text);

/// Writes the instant in UTC with `Z`: whole seconds by default, or with
/// `fractionDigits` (1 to 9) digits of the second.
std::string formatRFC3339(const Date& date, int fractionDigits = 0);

}  // namespace platform::foundation
