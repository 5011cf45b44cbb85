// GTK reads `GTK_THEME` whenever it loads a theme: named for the start, then as given.
#include "host/desktop/start_theme.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>
#include <string>

extern "C" void tarnix_start_theme_register_resource(void);

namespace host::desktop {

namespace {

// Found where GTK looks for its built-in themes, among the host's own resources.
constexpr const char* startTheme = "TarnixWidgetsStart";

bool usersThemeDue = false;

}  // namespace

void useStartTheme() {
  tarnix_start_theme_register_resource();
  const char* given = std::getenv("GTK_THEME");
  const std::optional<std::string> caller =
      given ? std::optional<std::string>(given) : std::nullopt;
  setenv("GTK_THEME", startTheme, 1);
  // GTK's settings load their theme as they are made.
  gtk_settings_get_default();
  if (caller) {
    setenv("GTK_THEME", caller->c_str(), 1);
  } else {
    unsetenv("GTK_THEME");
  }
  usersThemeDue = true;
}

void useUsersTheme() {
  if (!usersThemeDue) return;
  usersThemeDue = false;
  // GTK loads its theme again whenever the theme's name is said to have changed.
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_notify(G_OBJECT(settings), "gtk-theme-name");
  }
}

}  // namespace host::desktop
