// The clock the platform reads the current instant from; an interface so a caller can be handed
// one with fixed readings.
#pragma once

#include "platform/foundation/date.hpp"

namespace platform::foundation {

class Clock {
 public:
  virtual ~Clock() = default;
  /// The current instant.
  virtual Date now() const = 0;

  /// The system's real-time clock, shared by the whole process.
  static const Clock& system();
};

}  // namespace platform::foundation
