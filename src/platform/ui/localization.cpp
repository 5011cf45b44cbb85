// Localizable texts: gettext lookups in the widgets' catalogue, with "%lld" filled in.
#include <libintl.h>

#include <mutex>
#include <string>

#include "platform/ui/view.hpp"

namespace platform::ui {

namespace {

std::mutex catalogueMutex;
std::string catalogueDomain = "tarnix-widgets";

std::string currentDomain() {
  std::lock_guard lock(catalogueMutex);
  return catalogueDomain;
}

}  // namespace

void setLocalizationCatalogue(const std::string& domain, const std::string& directory) {
  std::lock_guard lock(catalogueMutex);
  catalogueDomain = domain;
  bindtextdomain(domain.c_str(), directory.c_str());
  bind_textdomain_codeset(domain.c_str(), "UTF-8");
}

std::string localizedString(const LocalizedStringKey& key) {
  // An empty key would ask gettext for the catalogue's header entry.
  std::string text = key.key();
  if (!text.empty()) text = dgettext(currentDomain().c_str(), key.key().c_str());
  if (key.argument()) {
    // Only the first "%lld" is the argument; the text is never handed to printf, so whatever
    // else a translation or a key holds is shown as it is.
    const auto at = text.find("%lld");
    if (at != std::string::npos) text.replace(at, 4, std::to_string(*key.argument()));
  }
  return text;
}

}  // namespace platform::ui
