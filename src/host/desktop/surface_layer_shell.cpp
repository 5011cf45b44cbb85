// The layer-shell surface of Wayland compositors that offer it: a layer surface on the bottom
// layer, anchored top-left at the placement, with no exclusive zone and no keyboard focus.
#include <gdk/gdkwayland.h>
#include <gtk-layer-shell.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host/desktop/placement.hpp"
#include "host/desktop/surface.hpp"

namespace host::desktop::detail {

namespace {

class LayerShellSurface final : public Surface {
 public:
  void prepare(GtkWindow* window) const override {
    prepareUndecorated(window);
    gtk_layer_init_for_window(window);
    gtk_layer_set_namespace(window, "tarnix-widgets");
    gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_BOTTOM);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
    gtk_layer_set_exclusive_zone(window, 0);
    gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
  }
  void place(GtkWindow* window, GdkMonitor* monitor, platform::ui::Point origin) const override {
    gtk_layer_set_monitor(window, monitor);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, pixelPosition(origin.x));
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, pixelPosition(origin.y));
  }
  bool placesWindows() const override { return true; }
  bool pointerOnScreen() const override { return false; }
  void watchConnection(GdkDisplay* display, std::function<void()> lost) const override {
    watchWaylandConnection(display, std::move(lost));
  }
};

}  // namespace

bool isWayland(GdkDisplay* display) {
  return GDK_IS_WAYLAND_DISPLAY(display);
}

std::unique_ptr<Surface> layerShellSurface() {
  return std::make_unique<LayerShellSurface>();
}

void watchWaylandConnection(GdkDisplay* display, std::function<void()> lost) {
  if (!GDK_IS_WAYLAND_DISPLAY(display)) return;
  // GTK ends the process itself when it finds the connection gone as it writes or reads,
  // after one message; the host says so in its own line and status instead.
  g_log_set_writer_func(
      [](GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
        std::string_view domain, message;
        for (gsize i = 0; i < count; ++i) {
          const std::string_view key(fields[i].key);
          const auto* value = static_cast<const char*>(fields[i].value);
          if (fields[i].length >= 0 || value == nullptr) continue;
          if (key == "GLIB_DOMAIN") domain = value;
          if (key == "MESSAGE") message = value;
        }
        for (const std::string_view gone :
             {"Error flushing display", "Error reading events from display",
              "Error dispatching display", "Lost connection to Wayland compositor"}) {
          if (domain == "Gdk" && message.substr(0, gone.size()) == gone) {
            std::fputs("tarnix-widgets: lost the connection to the display\n", stderr);
            std::_Exit(2);
          }
        }
        return g_log_writer_default(level, fields, count, data);
      },
      nullptr, nullptr);
  watchConnectionFd(wl_display_get_fd(gdk_wayland_display_get_wl_display(display)),
                    std::move(lost));
}

}  // namespace host::desktop::detail
