// The surface decided from the session, and the look at the session it is decided from: one
// connection to the Wayland compositor for its registry and, in a Wayland session, one to the X
// display, both closed again before GTK opens its own.
#include "host/desktop/surface_choice.hpp"

#include <X11/Xlib.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace host::desktop {

namespace {

constexpr std::string_view layerShellInterface = "zwlr_layer_shell_v1";

bool offers(const std::vector<std::string>& globals, std::string_view interface) {
  return std::find(globals.begin(), globals.end(), interface) != globals.end();
}

// KWin (Plasma) makes a layer surface its active window when it is clicked, whatever its
// keyboard interactivity and layer, so that the user's window loses the focus; an X11 window
// that refuses input is never activated there. Known by interfaces only KWin offers every
// client (wlroots compositors offer KDE's server-decoration and idle ones too, not these).
bool isKWin(const std::vector<std::string>& globals) {
  return offers(globals, "org_kde_kwin_shadow_manager") ||
         offers(globals, "org_kde_kwin_appmenu_manager");
}

bool layerShellWanted(const std::vector<std::string>& globals) {
  return offers(globals, layerShellInterface) && !isKWin(globals);
}

// Whether GDK_BACKEND (a comma-separated list, `*` for any) lets GTK open `backend`.
bool backendAllowed(std::string_view backend) {
  const char* list = std::getenv("GDK_BACKEND");
  if (list == nullptr || *list == '\0') return true;
  std::string_view rest(list);
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const auto name = rest.substr(0, comma);
    if (name == backend || name == "*") return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

std::optional<std::vector<std::string>> waylandGlobals() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0' || !backendAllowed("wayland")) return std::nullopt;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return std::nullopt;
  std::vector<std::string> globals;
  wl_registry* registry = wl_display_get_registry(display);
  static const wl_registry_listener listener{
      [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
        static_cast<std::vector<std::string>*>(data)->emplace_back(interface);
      },
      [](void*, wl_registry*, uint32_t) {}};
  wl_registry_add_listener(registry, &listener, &globals);
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) return std::nullopt;
  return globals;
}

bool xDisplayNamed() {
  const char* name = std::getenv("DISPLAY");
  return name != nullptr && *name != '\0' && backendAllowed("x11");
}

bool xDisplayAnswers() {
  if (!xDisplayNamed()) return false;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace

std::optional<SurfaceChoice> chooseSurfaceKind(const SessionDisplays& session) {
  if (session.waylandGlobals) {
    if (offers(*session.waylandGlobals, layerShellInterface) &&
        (!isKWin(*session.waylandGlobals) || !session.xDisplay)) {
      return SurfaceChoice{SurfaceKind::layerShell, std::nullopt};
    }
    // Through the compositor's X display the widgets keep every behaviour of a desktop
    // widget (as in GNOME): no fallback to speak of.
    if (session.xDisplay) return SurfaceChoice{SurfaceKind::x11, std::nullopt};
    return SurfaceChoice{SurfaceKind::plain,
                         "tarnix-widgets: this compositor offers no layer-shell and no X display "
                         "answers: the widgets are plain windows"};
  }
  if (session.xDisplay) return SurfaceChoice{SurfaceKind::x11, std::nullopt};
  return std::nullopt;
}

SessionDisplays probeSession() {
  SessionDisplays session;
  session.waylandGlobals = waylandGlobals();
  if (!session.waylandGlobals) {
    // Without Wayland the X display is the only one there is: whether it answers, GTK's own
    // connection says, and a connection of the host's own first would only cost the start.
    session.xDisplay = xDisplayNamed();
  } else if (!layerShellWanted(*session.waylandGlobals)) {
    // Only where it may be needed: an X display may start Xwayland on demand.
    session.xDisplay = xDisplayAnswers();
  }
  return session;
}

const char* gdkBackendFor(SurfaceKind kind) {
  return kind == SurfaceKind::x11 ? "x11" : "wayland";
}

}  // namespace host::desktop
