// How a widget window sits on the desktop: one small interface, one implementation per
// windowing protocol (layer-shell on Wayland, window-manager hints on X11, a plain window on
// other Wayland compositors), chosen once, so the rest of the host never asks which it runs on.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "host/desktop/surface_choice.hpp"
#include "platform/ui/widget_layout.hpp"

namespace host::desktop {

class Surface {
 public:
  virtual ~Surface() = default;

  /// Readies a window that is not yet realized: below other windows, undecorated, unfocused.
  virtual void prepare(GtkWindow* window) const = 0;
  /// Puts the window's top-left corner at `origin`, in points from the monitor's top-left.
  virtual void place(GtkWindow* window, GdkMonitor* monitor, platform::ui::Point origin) const = 0;
  /// Whether `place` moves the window; where it cannot, a drag is handed to the compositor.
  virtual bool placesWindows() const = 0;
  /// Whether pointer events give screen coordinates, so that a drag follows them directly.
  virtual bool pointerOnScreen() const = 0;
  /// How far the pointer's own motion had taken it by the time of one of its events, from a
  /// start of the surface's choosing, and how many motions that made; none where the
  /// compositor does not report it. Differences between two events are the pointer's way on
  /// the screen, whatever surface moved meanwhile.
  struct PointerMotion {
    platform::ui::Point at;
    std::uint64_t count = 0;
  };
  virtual std::optional<PointerMotion> pointerMotionAt(GtkWindow* window,
                                                       std::uint32_t time) const {
    (void)window;
    (void)time;
    return std::nullopt;
  }
  /// Runs `lost` once the connection to the display ends.
  virtual void watchConnection(GdkDisplay* display, std::function<void()> lost) const = 0;
  /// Gives the window the keyboard, which it otherwise never takes, noting the window that had
  /// it; `releaseKeyboard` makes the window unfocusable again and, with `handBack`, gives the
  /// keyboard back to that window (after Escape; a click elsewhere has given it away already).
  virtual void takeKeyboard(GtkWindow* window) const;
  virtual void releaseKeyboard(GtkWindow* window, bool handBack) const;
};

/// The surface of `kind` for the display GTK opened, as the session's look chose it; a plain
/// window where the display is not the one `kind` needs.
std::unique_ptr<Surface> makeSurface(SurfaceKind kind, GdkDisplay* display);

/// Undecorated, unfocusable, out of the taskbar and pager: what every surface starts from.
void prepareUndecorated(GtkWindow* window);

namespace detail {
std::unique_ptr<Surface> x11Surface();
std::unique_ptr<Surface> layerShellSurface();
std::unique_ptr<Surface> plainSurface();
bool isX11(GdkDisplay* display);
bool isWayland(GdkDisplay* display);
/// Runs `lost` when `fd` hangs up, before GTK's own handling of the lost connection.
void watchConnectionFd(int fd, std::function<void()> lost);
void watchWaylandConnection(GdkDisplay* display, std::function<void()> lost);
}  // namespace detail

}  // namespace host::desktop
