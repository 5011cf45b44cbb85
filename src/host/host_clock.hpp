// The hosts' clock: the real one, with waits that may run `rate` times as fast (above 1 only in
// tests, so that a reload date 15 minutes away comes round in moments). Every date stays real,
// so a provider's own dates, taken from the real clock, mean what they say.
#pragma once

#include "platform/foundation/date.hpp"

namespace host {

class HostClock {
 public:
  explicit HostClock(double rate) : rate_(rate) {}
  platform::foundation::Date now() const;
  /// Milliseconds the host waits for `date`: at least a second's worth, so that a provider
  /// answering dates that are already past is not asked again in a tight loop.
  unsigned millisecondsUntil(const platform::foundation::Date& date) const;

 private:
  double rate_;
};

}  // namespace host
