// The links a tap on a widget hands to the host application.
#pragma once

#include "platform/foundation/url.hpp"
#include "platform/foundation/uuid.hpp"

namespace tarnix {

/// "tarnix://agents", made once at its first use and shared from then on.
const platform::foundation::URL& agentsDeepLink();
/// "tarnix://logs", made once at its first use and shared from then on.
const platform::foundation::URL& logsDeepLink();
/// "tarnix://agent/" followed by the upper-case UUID; `agentsDeepLink()` should that not parse.
platform::foundation::URL agentDeepLink(const platform::foundation::UUID& id);

}  // namespace tarnix
