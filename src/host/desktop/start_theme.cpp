// GTK reads `GTK_THEME` whenever it loads a theme: the start theme as GTK makes its settings,
// then the user's.
#include "host/desktop/start_theme.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

extern "C" void tarnix_start_theme_register_resource(void);

namespace host::desktop {

namespace {

// Found where GTK looks for its built-in themes, among the host's own resources.
constexpr const char* startTheme = "TarnixWidgetsStart";

bool usersThemeDue = false;

}  // namespace

const char* startThemeName() {
  return startTheme;
}

void useStartTheme() {
  tarnix_start_theme_register_resource();
  // GTK's settings load their theme as they are made.
  gtk_settings_get_default();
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
