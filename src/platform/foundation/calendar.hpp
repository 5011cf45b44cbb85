// Calendar arithmetic on instants: the user's current calendar, and the date a number of
// calendar units away from another.
#pragma once

#include <optional>

#include "platform/foundation/date.hpp"

namespace platform::foundation {

class Calendar {
 public:
  enum class Component { minute };

  virtual ~Calendar() = default;

  /// The date `value` units of `component` after `date` (before it for a negative value).
  /// Without wrapping the larger units carry over, so minutes add whole minutes of elapsed time.
  /// With wrapping only the component changes: the minute wraps within its local hour. None
  /// when the result lies outside the range of a `Date`.
  virtual std::optional<Date> date(Component component, int value, const Date& date,
                                   bool wrappingComponents) const;

  /// The user's current calendar (Gregorian, in the local time zone), shared by the process.
  static const Calendar& current();
};

}  // namespace platform::foundation
