// Choosing the surface, and what the surfaces share: the undecorated window, the plain window
// and the watch on the display connection.
#include "host/desktop/surface.hpp"

#include <glib-unix.h>

namespace host::desktop {

void prepareUndecorated(GtkWindow* window) {
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_accept_focus(window, FALSE);
  gtk_window_set_focus_on_map(window, FALSE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
}

// A plain window: the compositor decides, and gives the keyboard back itself.
void Surface::takeKeyboard(GtkWindow* window) const {
  gtk_window_set_accept_focus(window, TRUE);
  gtk_window_present(window);
}

void Surface::releaseKeyboard(GtkWindow* window, bool) const {
  gtk_window_set_accept_focus(window, FALSE);
}

namespace detail {

void watchConnectionFd(int fd, std::function<void()> lost) {
  if (fd < 0) return;
  auto* callback = new std::function<void()>(std::move(lost));
  // Above GTK's own event source, which would otherwise end the process its own way first.
  g_unix_fd_add_full(
      G_PRIORITY_HIGH, fd, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR),
      [](int, GIOCondition, gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      callback, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

namespace {

// A Wayland compositor without layer-shell: the window goes where the compositor puts it, and
// the compositor moves it when the user drags it.
class PlainSurface final : public Surface {
 public:
  void prepare(GtkWindow* window) const override {
    prepareUndecorated(window);
    gtk_window_set_keep_below(window, TRUE);
  }
  void place(GtkWindow*, GdkMonitor*, platform::ui::Point) const override {}
  bool placesWindows() const override { return false; }
  bool pointerOnScreen() const override { return false; }
  void watchConnection(GdkDisplay* display, std::function<void()> lost) const override {
    watchWaylandConnection(display, std::move(lost));
  }
};

}  // namespace

std::unique_ptr<Surface> plainSurface() {
  return std::make_unique<PlainSurface>();
}

}  // namespace detail

std::unique_ptr<Surface> makeSurface(SurfaceKind kind, GdkDisplay* display) {
  // gtk-layer-shell is never called into where the registry did not offer layer-shell.
  if (kind == SurfaceKind::x11 && detail::isX11(display)) return detail::x11Surface();
  if (kind == SurfaceKind::layerShell && detail::isWayland(display)) {
    return detail::layerShellSurface();
  }
  if (detail::isX11(display)) return detail::x11Surface();
  return detail::plainSurface();
}

}  // namespace host::desktop
