// The X11 surface: an undecorated desktop window kept below the others, on every workspace,
// placed by its root-window position.
#include <X11/Xatom.h>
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
    const ::Window had = focusedWindow(own);
    if (had != GDK_WINDOW_XID(own)) {
      g_object_set_data(G_OBJECT(window), previousFocusKey, reinterpret_cast<gpointer>(had));
    }
    gtk_window_set_accept_focus(window, TRUE);
    activate(own, GDK_WINDOW_XID(own), had);
  }
  void releaseKeyboard(GtkWindow* window, bool handBack) const override {
    gtk_window_set_accept_focus(window, FALSE);
    const auto had =
        reinterpret_cast<::Window>(g_object_steal_data(G_OBJECT(window), previousFocusKey));
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
    if (handBack && own != nullptr) activate(own, had, GDK_WINDOW_XID(own));
  }

 private:
  static bool windowManaged(GdkWindow* own) {
    return gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(own),
                                               gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
  }

  // The window with the keyboard: the window manager's active window, else (a window manager
  // that did not activate it itself, or none) the X server's focus.
  static ::Window focusedWindow(GdkWindow* own) {
    Display* x = GDK_WINDOW_XDISPLAY(own);
    ::Window active = None;
    if (windowManaged(own)) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_ACTIVE_WINDOW", False),
                             0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                             &data) == Success &&
          data != nullptr && count == 1 && format == 32) {
        active = *reinterpret_cast<::Window*>(data);
      }
      if (data != nullptr) XFree(data);
    }
    if (active != None) return active;
    int revert = 0;
    XGetInputFocus(x, &active, &revert);
    return active;
  }

  // Gives `target` the keyboard as the user's own act: `--focus` comes from a key binding and
  // Escape from the user, so the request goes to the window manager as a pager's (source 2),
  // which focus-stealing prevention lets through. Without a window manager, straight to the X
  // server; a target of none gives the keyboard to the window under the pointer.
  static void activate(GdkWindow* own, ::Window target, ::Window current) {
    Display* x = GDK_WINDOW_XDISPLAY(own);
    const auto time = gdk_x11_get_server_time(own);
    GdkDisplay* display = gdk_window_get_display(own);
    gdk_x11_display_error_trap_push(display);
    if (target > PointerRoot && windowManaged(own)) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = target;
      event.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = 2;
      event.xclient.data.l[1] = static_cast<long>(time);
      event.xclient.data.l[2] = static_cast<long>(current);
      XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
                 &event);
    } else {
      XSetInputFocus(x, target > PointerRoot ? target : PointerRoot, RevertToPointerRoot, time);
    }
    XFlush(x);
    gdk_x11_display_error_trap_pop_ignored(display);
  }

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
