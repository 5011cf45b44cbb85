// The yardstick of the decode benchmark: the snapshot document decoded the obvious way, over
// simdjson's tree.
#pragma once

#include <simdjson.h>

#include <optional>

#include "model/snapshot.hpp"
#include "platform/foundation/data.hpp"

namespace baseline {

/// The snapshot, or none when the document breaks any of its rules.
std::optional<tarnix::TarnixWidgetSnapshot> decode(simdjson::dom::parser& parser,
                                                   const platform::foundation::Data& data);

}  // namespace baseline
