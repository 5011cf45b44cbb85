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
  void takeKeyboard(GtkWindow* window) const override {
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
    if (own == nullptr) return;
    Display* x = GDK_WINDOW_XDISPLAY(own);
    ::Window had = None;
    int revert = 0;
    XGetInputFocus(x, &had, &revert);
    if (had != GDK_WINDOW_XID(own)) {
      g_object_set_data(G_OBJECT(window), previousFocusKey, reinterpret_cast<gpointer>(had));
    }
    // Input hint on, then focus with the server's time: window managers that prevent focus
    // stealing accept a request as recent as that.
    gtk_window_set_accept_focus(window, TRUE);
    gdk_window_focus(own, gdk_x11_get_server_time(own));
  }
  void releaseKeyboard(GtkWindow* window, bool handBack) const override {
    gtk_window_set_accept_focus(window, FALSE);
    const auto had =
        reinterpret_cast<::Window>(g_object_steal_data(G_OBJECT(window), previousFocusKey));
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
    if (!handBack || own == nullptr) return;
    Display* x = GDK_WINDOW_XDISPLAY(own);
    const auto time = gdk_x11_get_server_time(own);
    GdkDisplay* display = gdk_window_get_display(own);
    GdkWindow* previous =
        had > PointerRoot ? gdk_x11_window_foreign_new_for_display(display, had) : nullptr;
    if (previous != nullptr &&
        gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(own),
                                            gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"))) {
      gdk_window_focus(previous, time);
    } else {
      // No window manager to ask: the keyboard goes straight back, or follows the pointer.
      gdk_x11_display_error_trap_push(display);
      XSetInputFocus(x, previous != nullptr ? had : PointerRoot, RevertToPointerRoot, time);
      gdk_x11_display_error_trap_pop_ignored(display);
    }
    if (previous != nullptr) g_object_unref(previous);
  }

 private:
  static constexpr const char* previousFocusKey = "tarnix-previous-focus";
};

}  // namespace

bool isX11(GdkDisplay* display) {
  return GDK_IS_X11_DISPLAY(display);
}

std::unique_ptr<Surface> x11Surface() {
  return std::make_unique<X11Surface>();
}

}  // namespace host::desktop::detail
