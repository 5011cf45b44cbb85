// The X11 surface: an undecorated desktop window kept below the others, on every workspace,
// placed by its root-window position.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/desktop/placement.hpp"
#include "host/desktop/surface.hpp"

namespace host::desktop::detail {

namespace {

int connectionLost(Display*) {
  std::fputs("tarnix-widgets: lost the connection to the display\n", stderr);
  std::_Exit(2);
}

// The window ids of a property of the root window, bottom to top for the stacking list.
std::vector<::Window> rootWindows(Display* x, ::Window root, Atom property) {
  std::vector<::Window> windows;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, root, property, 0, 1 << 16, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_WINDOW && format == 32) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    windows.assign(ids, ids + count);
  }
  if (data != nullptr) XFree(data);
  return windows;
}

// Keeps the widgets above the other desktop windows (the desktop's icons): window managers
// stack all desktop windows together and raise the one that is clicked (openbox, mutter), so
// once the stacking puts another desktop window over a widget, the widgets are raised again,
// among the desktop windows only.
class AboveTheDesktop {
 public:
  explicit AboveTheDesktop(GdkDisplay* display)
      : display_(display),
        root_(gdk_screen_get_root_window(gdk_display_get_default_screen(display))) {
    Display* x = gdk_x11_display_get_xdisplay(display_);
    stacking_ = XInternAtom(x, "_NET_CLIENT_LIST_STACKING", False);
    type_ = XInternAtom(x, "_NET_WM_WINDOW_TYPE", False);
    desktop_ = XInternAtom(x, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    restack_ = XInternAtom(x, "_NET_RESTACK_WINDOW", False);
    gdk_window_set_events(
        root_, static_cast<GdkEventMask>(gdk_window_get_events(root_) | GDK_PROPERTY_CHANGE_MASK));
    gdk_window_add_filter(root_, filter, this);
  }
  ~AboveTheDesktop() {
    gdk_window_remove_filter(root_, filter, this);
    if (idle_ != 0) g_source_remove(idle_);
    for (GtkWindow* window : windows_) g_signal_handlers_disconnect_by_data(window, this);
  }
  AboveTheDesktop(const AboveTheDesktop&) = delete;
  AboveTheDesktop& operator=(const AboveTheDesktop&) = delete;

  void add(GtkWindow* window) {
    windows_.push_back(window);
    g_signal_connect_swapped(window, "destroy",
                             G_CALLBACK(+[](AboveTheDesktop* self, GtkWindow* gone) {
                               std::erase(self->windows_, gone);
                             }),
                             this);
    g_signal_connect_swapped(window, "map",
                             G_CALLBACK(+[](AboveTheDesktop* self) { self->checkSoon(); }), this);
  }

 private:
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<AboveTheDesktop*>(data);
    const auto* event = static_cast<const XEvent*>(xevent);
    if (event->type == PropertyNotify && event->xproperty.atom == self->stacking_) {
      self->checkSoon();
    }
    return GDK_FILTER_CONTINUE;
  }

  // Once for a burst of restacking, from the main loop.
  void checkSoon() {
    if (idle_ != 0) return;
    idle_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* self = static_cast<AboveTheDesktop*>(data);
          self->idle_ = 0;
          self->check();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  bool isDesktopWindow(Display* x, ::Window window) const {
    gdk_x11_display_error_trap_push(display_);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool desktop = false;
    if (XGetWindowProperty(x, window, type_, 0, 16, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_ATOM && format == 32) {
      const auto* types = reinterpret_cast<const unsigned long*>(data);
      desktop = std::find(types, types + count, desktop_) != types + count;
    }
    if (data != nullptr) XFree(data);
    gdk_x11_display_error_trap_pop_ignored(display_);
    return desktop;
  }

  void check() {
    Display* x = gdk_x11_display_get_xdisplay(display_);
    const auto stack = rootWindows(x, GDK_WINDOW_XID(root_), stacking_);
    std::vector<std::pair<std::size_t, GdkWindow*>> ours;
    for (GtkWindow* window : windows_) {
      GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
      if (own == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(window))) continue;
      const auto at = std::find(stack.begin(), stack.end(), GDK_WINDOW_XID(own));
      if (at != stack.end()) ours.emplace_back(at - stack.begin(), own);
    }
    if (ours.empty()) return;
    std::sort(ours.begin(), ours.end());
    bool covered = false;
    for (std::size_t i = ours.front().first + 1; i < stack.size() && !covered; ++i) {
      const bool own = std::any_of(ours.begin(), ours.end(), [&](const auto& o) {
        return GDK_WINDOW_XID(o.second) == stack[i];
      });
      covered = !own && isDesktopWindow(x, stack[i]);
    }
    if (!covered) return;
    // Bottom to top, so that the widgets keep their order among themselves.
    for (const auto& [index, own] : ours) raise(x, own);
  }

  // Asked as a pager asks, where the window manager takes such requests: mutter raises no
  // window of an application that does not have the focus on its own request.
  void raise(Display* x, GdkWindow* own) const {
    if (!gdk_x11_screen_supports_net_wm_hint(
            gdk_window_get_screen(own), gdk_atom_intern_static_string("_NET_RESTACK_WINDOW"))) {
      gdk_window_raise(own);
      return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = GDK_WINDOW_XID(own);
    event.xclient.message_type = restack_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager
    event.xclient.data.l[1] = None;
    event.xclient.data.l[2] = Above;
    XSendEvent(x, GDK_WINDOW_XID(root_), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
  }

  GdkDisplay* display_;
  GdkWindow* root_;
  Atom stacking_ = None, type_ = None, desktop_ = None, restack_ = None;
  std::vector<GtkWindow*> windows_;
  guint idle_ = 0;
};

class X11Surface final : public Surface {
 public:
  void prepare(GtkWindow* window) const override {
    prepareUndecorated(window);
    // A desktop window: window managers keep it under every normal window, leave it shown on
    // Show Desktop (which unmaps a utility window on openbox) and keep it out of Alt+Tab.
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DESKTOP);
    gtk_window_set_keep_below(window, TRUE);
    gtk_window_stick(window);
    if (!aboveTheDesktop_) {
      aboveTheDesktop_ =
          std::make_unique<AboveTheDesktop>(gtk_widget_get_display(GTK_WIDGET(window)));
    }
    aboveTheDesktop_->add(window);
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
    if (!handBack || own == nullptr) return;
    if (windowManaged(own) && !managedWindow(own, had)) {
      // The keyboard came from no window the window manager manages (on KWin, a Wayland window
      // beside Xwayland, which leaves the X focus on a window of KWin's own), so no request can
      // name it: withdrawn, ours leaves the keyboard to the window that had it before, and is
      // mapped again without taking it.
      gtk_widget_hide(GTK_WIDGET(window));
      gtk_widget_show(GTK_WIDGET(window));
      return;
    }
    activate(own, had, GDK_WINDOW_XID(own));
  }

 private:
  static bool windowManaged(GdkWindow* own) {
    return gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(own),
                                               gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
  }

  static bool managedWindow(GdkWindow* own, ::Window window) {
    if (window <= PointerRoot) return false;
    Display* x = GDK_WINDOW_XDISPLAY(own);
    const auto clients =
        rootWindows(x, DefaultRootWindow(x), XInternAtom(x, "_NET_CLIENT_LIST", False));
    return std::find(clients.begin(), clients.end(), window) != clients.end();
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
  mutable std::unique_ptr<AboveTheDesktop> aboveTheDesktop_;
};

}  // namespace

bool isX11(GdkDisplay* display) {
  return GDK_IS_X11_DISPLAY(display);
}

std::unique_ptr<Surface> x11Surface() {
  return std::make_unique<X11Surface>();
}

}  // namespace host::desktop::detail
