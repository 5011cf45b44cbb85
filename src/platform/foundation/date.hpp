// An instant in time with nanosecond precision, and its RFC 3339 text.
#pragma once

#include <chrono>
#include <compare>
#include <string>
#include <string_view>

#include "platform/foundation/result.hpp"

namespace platform::foundation {

class Date {
 public:
  using TimePoint = std::chrono::sys_time<std::chrono::nanoseconds>;

  constexpr Date() = default;
  constexpr explicit Date(TimePoint timePoint) : timePoint_(timePoint) {}
  static Date fromTimeIntervalSince1970(double seconds);

  constexpr TimePoint timePoint() const { return timePoint_; }
  double timeIntervalSince1970() const;
  /// Seconds from `other` to this instant.
  double timeIntervalSince(const Date& other) const;
  Date addingTimeInterval(double seconds) const;

  friend constexpr auto operator<=>(const Date&, const Date&) = default;

 private:
  TimePoint timePoint_{};
};

/// Reads an RFC 3339 date-time: `YYYY-MM-DDTHH:MM:SS[.fraction](Z|±HH:MM)`, `t` and `z` in
/// either case, calendar-checked. The error is the reason the text is not one.
Result<Date, std::string> parseRFC3339(std::string_view text);

/// Writes the instant in UTC with `Z`: whole seconds by default, or with
/// `fractionDigits` (1 to 9) digits of the second.
std::string formatRFC3339(const Date& date, int fractionDigits = 0);

}  // namespace platform::foundation
