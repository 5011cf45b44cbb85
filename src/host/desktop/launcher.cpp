// Opening URLs through the application's desktop entry or the scheme's handler.
#include "host/desktop/launcher.hpp"

#include <gio/gdesktopappinfo.h>

#include <ostream>

namespace host::desktop {

namespace {

constexpr const char* applicationScheme = "tarnix";

// The same entry, told to take URLs as they are: by default GIO hands a `file:` URL to an
// entry's %u as the bare path (`file:///etc/passwd` as `/etc/passwd`), which the entry's own
// `X-GIO-NoFuse` key turns off.
GAppInfo* takingURLsVerbatim(GAppInfo* app) {
  const char* path = G_IS_DESKTOP_APP_INFO(app)
                         ? g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app))
                         : nullptr;
  if (path == nullptr) return G_APP_INFO(g_object_ref(app));
  GKeyFile* file = g_key_file_new();
  GAppInfo* verbatim = nullptr;
  if (g_key_file_load_from_file(file, path, G_KEY_FILE_KEEP_TRANSLATIONS, nullptr)) {
    g_key_file_set_boolean(file, G_KEY_FILE_DESKTOP_GROUP, "X-GIO-NoFuse", TRUE);
    verbatim = G_APP_INFO(g_desktop_app_info_new_from_keyfile(file));
  }
  g_key_file_free(file);
  return verbatim != nullptr ? verbatim : G_APP_INFO(g_object_ref(app));
}

// Launches `app` with the one URL; the error says why it could not.
std::optional<std::string> launch(GAppInfo* app, const std::string& url, GdkDisplay* display) {
  // An entry that takes files and no URLs (%f, %F) would be handed a file: URL as a bare path.
  if (!g_app_info_supports_uris(app)) return "it takes no URLs";
  GAppInfo* verbatim = takingURLsVerbatim(app);
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(display);
  GList uris = {const_cast<char*>(url.c_str()), nullptr, nullptr};
  GError* error = nullptr;
  const bool launched =
      g_app_info_launch_uris(verbatim, &uris, G_APP_LAUNCH_CONTEXT(context), &error);
  g_object_unref(context);
  g_object_unref(verbatim);
  if (launched) return std::nullopt;
  std::string message = error != nullptr ? error->message : "cannot launch";
  g_clear_error(&error);
  return message;
}

}  // namespace

void Launcher::open(const std::string& url, GdkDisplay* display) const {
  // A relative reference would reach the application as a bare argument: an option such as
  // `--version`, or a path relative to wherever it runs.
  gchar* scheme = g_uri_parse_scheme(url.c_str());
  if (scheme == nullptr) return refuse(url, "not an absolute URL");
  const bool ours = g_ascii_strcasecmp(scheme, applicationScheme) == 0;
  g_free(scheme);
  if (GDesktopAppInfo* app = g_desktop_app_info_new(desktopId_.c_str())) {
    const auto failure = launch(G_APP_INFO(app), url, display);
    g_object_unref(app);
    if (failure) return refuse(url, desktopId_ + ": " + *failure);
    return events_.opened(url, OpenedVia::application);
  }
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
