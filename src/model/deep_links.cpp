// The links a tap on a widget hands to the host application.
#include "model/deep_links.hpp"

#include <string>

namespace tarnix {

using platform::foundation::URL;

namespace {

// The fixed links always parse; each is made at its first use, once even when threads meet.
URL fixedLink(const char* text) {
  return *URL::parse(text);
}

}  // namespace

const URL& agentsDeepLink() {
  static const URL link = fixedLink("tarnix://agents");
  return link;
}

const URL& logsDeepLink() {
  static const URL link = fixedLink("tarnix://logs");
  return link;
}

URL agentDeepLink(const platform::foundation::UUID& id) {
  if (auto link = URL::parse("tarnix://agent/" + id.uuidString())) return *std::move(link);
  return agentsDeepLink();
}

}  // namespace tarnix
