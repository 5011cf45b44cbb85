// Minute arithmetic of the Gregorian calendar in the local time zone.
#include "platform/foundation/calendar.hpp"

#include <cstdint>
#include <ctime>

namespace platform::foundation {
namespace {

/// `date` moved by `minutes` whole minutes of elapsed time; none past the range of a `Date`.
std::optional<Date> addingMinutes(const Date& date, std::int64_t minutes) {
  std::int64_t offset = 0;
  std::int64_t moved = 0;
  if (__builtin_mul_overflow(minutes, std::int64_t{60}, &offset) ||
      __builtin_add_overflow(date.secondsSince1970(), offset, &moved)) {
    return std::nullopt;
  }
  return Date::fromSecondsSince1970(moved, date.nanosecond());
}

/// The minute of the local hour that `date` falls in.
std::int64_t localMinute(const Date& date) {
  const std::int64_t seconds = date.secondsSince1970();
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (::localtime_r(&time, &local) == nullptr) return (seconds / 60 % 60 + 60) % 60;
  return local.tm_min;
}

}  // namespace

std::optional<Date> Calendar::date(Component component, int value, const Date& date,
                                   bool wrappingComponents) const {
  switch (component) {
    case Component::minute: {
      if (!wrappingComponents) return addingMinutes(date, value);
      // Only the minute changes; the hour it lies in stays as it was.
      std::int64_t minute = localMinute(date);
      std::int64_t wrapped = ((minute + value) % 60 + 60) % 60;
      return addingMinutes(date, wrapped - minute);
    }
  }
  return std::nullopt;
}

const Calendar& Calendar::current() {
  static const Calendar calendar;
  return calendar;
}

}  // namespace platform::foundation
