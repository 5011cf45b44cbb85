// The system's real-time clock.
#include "platform/foundation/clock.hpp"

#include <chrono>

namespace platform::foundation {
namespace {

class SystemClock final : public Clock {
 public:
  Date now() const override {
    return Date(
        std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
  }
};

}  // namespace

// A function-local static: built once on the first call, with thread-safe initialization, and the
// same object handed out for the rest of the process.
const Clock& Clock::system() {
  static const SystemClock clock;
  return clock;
}

}  // namespace platform::foundation
