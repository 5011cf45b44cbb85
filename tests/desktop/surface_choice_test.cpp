// The surface chosen from what the session offers: a layer surface wherever the compositor's
// registry offers layer-shell (but on KWin, where an X display answers), else the X display, a
// plain Wayland window last, said in a line on stderr.
#include "host/desktop/surface_choice.hpp"

#include <gtest/gtest.h>

namespace {

using host::desktop::SessionDisplays;
using host::desktop::SurfaceKind;

const std::vector<std::string> withLayerShell{"wl_compositor", "wl_shm", "zwlr_layer_shell_v1",
                                              "xdg_wm_base"};
// What KWin offers: layer-shell beside its own protocols.
const std::vector<std::string> kwin{"wl_compositor",
                                    "zwlr_layer_shell_v1",
                                    "xdg_wm_base",
                                    "org_kde_kwin_server_decoration_manager",
                                    "org_kde_kwin_shadow_manager",
                                    "org_kde_kwin_appmenu_manager"};
// sway offers KDE's server-decoration protocol too, and is no KWin.
const std::vector<std::string> sway{"wl_compositor", "zwlr_layer_shell_v1", "xdg_wm_base",
                                    "org_kde_kwin_server_decoration_manager", "org_kde_kwin_idle"};
// What mutter offers: xdg-shell and its own protocols, no layer-shell.
const std::vector<std::string> withoutLayerShell{"wl_compositor", "wl_shm", "xdg_wm_base",
                                                 "gtk_shell1", "zwlr_layer_shell_v2"};

TEST(SurfaceChoice, WaylandWithAndWithoutLayerShellByXDisplay) {
  struct Case {
    std::optional<std::vector<std::string>> globals;
    bool xDisplay;
    std::optional<SurfaceKind> kind;
    bool notice;
  };
  const Case cases[] = {
      {withLayerShell, true, SurfaceKind::layerShell, false},
      {withLayerShell, false, SurfaceKind::layerShell, false},
      {sway, true, SurfaceKind::layerShell, false},
      {kwin, true, SurfaceKind::x11, false},
      {kwin, false, SurfaceKind::layerShell, false},
      {withoutLayerShell, true, SurfaceKind::x11, false},
      {withoutLayerShell, false, SurfaceKind::plain, true},
      {std::vector<std::string>{}, false, SurfaceKind::plain, true},
      {std::nullopt, true, SurfaceKind::x11, false},
      {std::nullopt, false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto choice = host::desktop::chooseSurfaceKind(SessionDisplays{c.globals, c.xDisplay});
    const auto label = ::testing::Message()
                       << (c.globals ? std::to_string(c.globals->size()) + " globals"
                                     : "no wayland")
                       << ", X " << c.xDisplay;
    ASSERT_EQ(choice.has_value(), c.kind.has_value()) << label;
    if (!choice) continue;
    EXPECT_EQ(choice->kind, *c.kind) << label;
    EXPECT_EQ(choice->notice.has_value(), c.notice) << label;
    if (choice->notice) {
      EXPECT_EQ(choice->notice->rfind("tarnix-widgets: ", 0), 0u) << *choice->notice;
      EXPECT_EQ(choice->notice->find('\n'), std::string::npos) << *choice->notice;
    }
  }
}

}  // namespace
