// Opening URLs through the application's desktop entry or the scheme's handler.
#include "host/desktop/launcher.hpp"

#include <gio/gdesktopappinfo.h>

#include <ostream>

namespace host::desktop {

namespace {

constexpr const char* applicationScheme = "tarnix";

// Launches `app` with the one URL; the error says why it could not.
std::optional<std::string> launch(GAppInfo* app, const std::string& url, GdkDisplay* display) {
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(display);
  GList uris = {const_cast<char*>(url.c_str()), nullptr, nullptr};
  GError* error = nullptr;
  const bool launched = g_app_info_launch_uris(app, &uris, G_APP_LAUNCH_CONTEXT(context), &error);
  g_object_unref(context);
  if (launched) return std::nullopt;
  std::string message = error != nullptr ? error->message : "cannot launch";
  g_clear_error(&error);
  return message;
}

}  // namespace

void Launcher::open(const std::string& url, GdkDisplay* display) const {
  if (GDesktopAppInfo* app = g_desktop_app_info_new(desktopId_.c_str())) {
    const auto failure = launch(G_APP_INFO(app), url, display);
    g_object_unref(app);
    if (failure) return refuse(url, desktopId_ + ": " + *failure);
    return events_.opened(url, OpenedVia::application);
  }
  gchar* scheme = g_uri_parse_scheme(url.c_str());
  const bool ours = scheme != nullptr && g_ascii_strcasecmp(scheme, applicationScheme) == 0;
  g_free(scheme);
  if (!ours) return refuse(url, "no application " + desktopId_ + " to open it");
  GAppInfo* handler = g_app_info_get_default_for_uri_scheme(applicationScheme);
  if (handler == nullptr) {
    return refuse(url, "no application " + desktopId_ + " and no handler of tarnix: URLs");
  }
  const auto failure = launch(handler, url, display);
  g_object_unref(handler);
  if (failure) return refuse(url, "the handler of tarnix: URLs: " + *failure);
  events_.opened(url, OpenedVia::schemeHandler);
}

void Launcher::refuse(const std::string& url, const std::string& reason) const {
  err_ << "tarnix-widgets: not opening " << url << ": " << reason << std::endl;
  events_.refused(url, reason);
}

}  // namespace host::desktop
