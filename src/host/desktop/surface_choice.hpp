// Which surface the widget windows get, decided from what the session offers before GTK opens
// its display: a layer surface where the Wayland compositor offers layer-shell (KWin aside,
// which activates a clicked layer surface), else an X11 window through the X display (Xwayland
// in a GNOME or Plasma session), a plain Wayland window last.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host::desktop {

enum class SurfaceKind {
  layerShell,  ///< a layer surface on the bottom layer (Wayland, `zwlr_layer_shell_v1`)
  x11,         ///< an X11 window with window-manager hints, through GTK's x11 backend
  plain,       ///< an ordinary Wayland window, placed and moved by the compositor
};

/// What the session offers, as found before GTK opens a display.
struct SessionDisplays {
  /// The interfaces the Wayland compositor's registry offers, when one answered.
  std::optional<std::vector<std::string>> waylandGlobals;
  /// Whether there is an X display: in a Wayland session one that answered (the compositor's
  /// Xwayland), elsewhere the one `DISPLAY` names.
  bool xDisplay = false;
};

struct SurfaceChoice {
  SurfaceKind kind;
  /// The one line said on stderr when the widgets fall back to plain windows.
  std::optional<std::string> notice;
};

/// The surface for the session; none where neither a Wayland compositor nor an X display
/// answered.
std::optional<SurfaceChoice> chooseSurfaceKind(const SessionDisplays& session);

/// Looks at the session: the registry of `WAYLAND_DISPLAY`'s compositor and, where it answers,
/// whether `DISPLAY` does too. Where `GDK_BACKEND` names backends, only those are looked at, as GTK
/// would open no other.
SessionDisplays probeSession();

/// The name of GTK's backend for the surface, for `gdk_set_allowed_backends`.
const char* gdkBackendFor(SurfaceKind kind);

}  // namespace host::desktop
