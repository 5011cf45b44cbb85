// The hosts' clock.
#include "host/host_clock.hpp"

#include "platform/foundation/clock.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace host {

using platform::foundation::Date;

Date HostClock::now() const {
  return platform::foundation::Clock::system().now();
}

unsigned HostClock::millisecondsUntil(const Date& date) const {
  // A reload date 0.2 s away, or already past, is waited for as 1 s divided by the rate: at rate
  // 60 that is 16.7 ms, rounded up to 17, and the result never exceeds the largest int.
  const double seconds = std::max(date.timeIntervalSince(now()), 1.0) / rate_;
  return static_cast<unsigned>(
      std::min(std::ceil(seconds * 1000.0), double(std::numeric_limits<int>::max())));
}

}  // namespace host
