// The X11 surface: an undecorated desktop window kept below the others, on every workspace,
// placed by its root-window position.
#include <gdk/gdkx.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/desktop/placement.hpp"
#include "host/desktop/surface.hpp"

namespace host::desktop::detail {

namespace {

int connectionLost(Display*) {
  std::fputs("tarnix-widgets: lost the connection to the display\n", stderr);
  std::_Exit(2);
}

class X11Surface final : public Surface {
 public:
  void prepare(GtkWindow* window) const override {
    prepareUndecorated(window);
    // A desktop window: window managers keep it under every normal window, leave it shown on
    // Show Desktop (which unmaps a utility window on openbox) and keep it out of Alt+Tab. Kept
    // below, it stays above the desktop's own icons window, which maps first.
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DESKTOP);
    gtk_window_set_keep_below(window, TRUE);
    gtk_window_stick(window);
  }
  void place(GtkWindow* window, GdkMonitor* monitor, platform::ui::Point origin) const override {
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    gtk_window_move(window, pixelPosition(area.x + std::floor(origin.x)),
                    pixelPosition(area.y + std::floor(origin.y)));
  }
  bool placesWindows() const override { return true; }
  bool pointerOnScreen() const override { return true; }
  void watchConnection(GdkDisplay* display, std::function<void()> lost) const override {
    // Xlib ends the process when it finds the connection gone; the host says so in one line.
    XSetIOErrorHandler(connectionLost);
    watchConnectionFd(ConnectionNumber(gdk_x11_display_get_xdisplay(display)), std::move(lost));
  }
};

}  // namespace

bool isX11(GdkDisplay* display) {
  return GDK_IS_X11_DISPLAY(display);
}

std::unique_ptr<Surface> x11Surface() {
  return std::make_unique<X11Surface>();
}

}  // namespace host::desktop::detail
