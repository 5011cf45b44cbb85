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

constexpr const char* startTheme = "TarnixWidgetsStart";

struct Given {
  bool changed = false;
  std::optional<std::string> theme;  ///< the caller's own `GTK_THEME`
};

Given& given() {
  static Given value;
  return value;
}

}  // namespace

void useStartTheme() {
  tarnix_start_theme_register_resource();
  auto& was = given();
  if (const char* theme = std::getenv("GTK_THEME")) was.theme = theme;
  was.changed = true;
  setenv("GTK_THEME", startTheme, 1);
}

void useUsersTheme() {
  auto& was = given();
  if (!was.changed) return;
  was.changed = false;
  if (was.theme) {
    setenv("GTK_THEME", was.theme->c_str(), 1);
  } else {
    unsetenv("GTK_THEME");
  }
  // GTK loads its theme again whenever the theme's name is said to have changed.
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_notify(G_OBJECT(settings), "gtk-theme-name");
  }
}

}  // namespace host::desktop
