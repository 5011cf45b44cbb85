// The layer-shell surface of Wayland compositors that offer it: a layer surface on the bottom
// layer, anchored top-left at the placement, with no exclusive zone and no keyboard focus.
#include <gdk/gdkwayland.h>
#include <gtk-layer-shell.h>

#include "relative-pointer-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "host/desktop/placement.hpp"
#include "host/desktop/surface.hpp"

namespace host::desktop::detail {

namespace {

// The pointer's own motion, as the compositor reports it apart from any surface: a layer
// surface's pointer events are in its own coordinates, and whether those follow the surface as
// a drag moves it differs between compositors, so a drag goes by this motion where there is
// one. Kept with each motion's time for the moments between the compositor sending an event
// and GTK handing it over, so that an event finds the motion as it was when it was sent.
//
// It reads a seat and a pointer of its own, beside GTK's, made the moment the seat gains a
// pointer device (a headless compositor has none until a test adds one), so that no motion
// after that is missed; all read with GTK's events, in their order.
class RelativeMotion {
 public:
  explicit RelativeMotion(GdkDisplay* display) {
    wl_display* wayland = gdk_wayland_display_get_wl_display(display);
    // The registry and the first answers read on a queue of our own, so that GTK's events are
    // left to GTK.
    wl_event_queue* queue = wl_display_create_queue(wayland);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(wayland));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    wl_registry* registry = wl_display_get_registry(wrapped);
    static const wl_registry_listener listener{
        [](void* data, wl_registry* found, std::uint32_t name, const char* interface,
           std::uint32_t version) {
          auto* self = static_cast<RelativeMotion*>(data);
          const std::string_view named(interface);
          if (named == zwp_relative_pointer_manager_v1_interface.name && !self->manager_) {
            self->manager_ = static_cast<zwp_relative_pointer_manager_v1*>(
                wl_registry_bind(found, name, &zwp_relative_pointer_manager_v1_interface, 1));
          } else if (named == wl_seat_interface.name && !self->seat_) {
            // GTK's default seat is the first one.
            self->seat_ = static_cast<wl_seat*>(
                wl_registry_bind(found, name, &wl_seat_interface, std::min(version, 5u)));
            wl_seat_add_listener(self->seat_, &seatListener, self);
          }
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry_add_listener(registry, &listener, this);
    wl_display_roundtrip_queue(wayland, queue);  // the globals
    wl_display_roundtrip_queue(wayland, queue);  // the seat's capabilities
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapped);
    for (void* proxy : {static_cast<void*>(manager_), static_cast<void*>(seat_),
                        static_cast<void*>(pointer_), static_cast<void*>(relative_)}) {
      if (proxy != nullptr) wl_proxy_set_queue(static_cast<wl_proxy*>(proxy), nullptr);
    }
    wl_event_queue_destroy(queue);
  }
  ~RelativeMotion() {
    drop();
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (manager_ != nullptr) zwp_relative_pointer_manager_v1_destroy(manager_);
  }
  RelativeMotion(const RelativeMotion&) = delete;
  RelativeMotion& operator=(const RelativeMotion&) = delete;

  std::optional<Surface::PointerMotion> at(std::uint32_t time) const {
    if (relative_ == nullptr) return std::nullopt;
    // The last motion sent at or before `time` (the clock wraps: compared as a difference).
    Surface::PointerMotion found = before_;
    for (const auto& step : steps_) {
      if (static_cast<std::int32_t>(step.time - time) > 0) break;
      found = step.motion;
    }
    return found;
  }

 private:
  struct Step {
    std::uint32_t time;
    Surface::PointerMotion motion;
  };

  void capabilities(std::uint32_t caps) {
    const bool pointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (!pointer) drop();
    if (!pointer || pointer_ != nullptr || manager_ == nullptr) return;
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &pointerListener, this);
    relative_ = zwp_relative_pointer_manager_v1_get_relative_pointer(manager_, pointer_);
    zwp_relative_pointer_v1_add_listener(relative_, &relativeListener, this);
  }

  void drop() {
    if (relative_ != nullptr) zwp_relative_pointer_v1_destroy(relative_);
    if (pointer_ != nullptr) {
      if (wl_pointer_get_version(pointer_) >= WL_POINTER_RELEASE_SINCE_VERSION) {
        wl_pointer_release(pointer_);
      } else {
        wl_pointer_destroy(pointer_);
      }
    }
    relative_ = nullptr;
    pointer_ = nullptr;
  }

  void moved(std::uint64_t micros, double dx, double dy) {
    now_.at.x += dx;
    now_.at.y += dy;
    ++now_.count;
    // Enough for any delay of GTK's; what falls out is what every kept step came after.
    if (steps_.size() == 1024) {
      before_ = steps_.front().motion;
      steps_.pop_front();
    }
    steps_.push_back({static_cast<std::uint32_t>(micros / 1000), now_});
  }

  static void ignoreSeatName(void*, wl_seat*, const char*) {}
  static constexpr wl_seat_listener seatListener{
      [](void* data, wl_seat*, std::uint32_t caps) {
        static_cast<RelativeMotion*>(data)->capabilities(caps);
      },
      ignoreSeatName};
  // This pointer is only what the relative one hangs on: GTK handles the pointer's events.
  static constexpr wl_pointer_listener pointerListener{
      [](void*, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {},
      [](void*, wl_pointer*, std::uint32_t, wl_surface*) {},
      [](void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {},
      [](void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
      [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
      [](void*, wl_pointer*) {},
      [](void*, wl_pointer*, std::uint32_t) {},
      [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
      [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
      [](void*, wl_pointer*, std::uint32_t, std::int32_t) {}};
  static constexpr zwp_relative_pointer_v1_listener relativeListener{
      [](void* data, zwp_relative_pointer_v1*, std::uint32_t utimeHigh, std::uint32_t utimeLow,
         wl_fixed_t dx, wl_fixed_t dy, wl_fixed_t, wl_fixed_t) {
        static_cast<RelativeMotion*>(data)->moved((std::uint64_t{utimeHigh} << 32) | utimeLow,
                                                  wl_fixed_to_double(dx), wl_fixed_to_double(dy));
      }};

  zwp_relative_pointer_manager_v1* manager_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  zwp_relative_pointer_v1* relative_ = nullptr;
  Surface::PointerMotion now_{{0, 0}, 0};
  Surface::PointerMotion before_{{0, 0}, 0};
  std::deque<Step> steps_;
};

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
    // Made with the first window, so that the first drag finds the pointer's motion followed.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    if (!motion_ && GDK_IS_WAYLAND_DISPLAY(display)) {
      motion_ = std::make_unique<RelativeMotion>(display);
    }
  }
  void place(GtkWindow* window, GdkMonitor* monitor, platform::ui::Point origin) const override {
    gtk_layer_set_monitor(window, monitor);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, pixelPosition(origin.x));
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, pixelPosition(origin.y));
  }
  bool placesWindows() const override { return true; }
  bool pointerOnScreen() const override { return false; }
  std::optional<PointerMotion> pointerMotionAt(GtkWindow*, std::uint32_t time) const override {
    if (!motion_) return std::nullopt;
    return motion_->at(time);
  }
  void watchConnection(GdkDisplay* display, std::function<void()> lost) const override {
    watchWaylandConnection(display, std::move(lost));
  }
  // While it has the keyboard the surface asks for it outright, on the top layer: compositors
  // give the keyboard to an exclusive surface there (below, they may not), and the widget the
  // keys go to is in sight. Back at none on the bottom layer, the compositor gives the keyboard
  // back to the window that had it.
  void takeKeyboard(GtkWindow* window) const override {
    gtk_window_set_accept_focus(window, TRUE);
    gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_TOP);
    gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
  }
  void releaseKeyboard(GtkWindow* window, bool) const override {
    gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
    gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_BOTTOM);
    gtk_window_set_accept_focus(window, FALSE);
  }

 private:
  // Made with the first window's display, the one display the host opens.
  mutable std::unique_ptr<RelativeMotion> motion_;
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
