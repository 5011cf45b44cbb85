// virtual-pointer: a pointer device for the desktop tests on Wayland compositors that have no
// input device of their own: wlroots' virtual pointer (sway) or KWin's fake input, whichever
// the compositor offers. Positions are absolute, in the compositor's logical layout.
//
//   virtual-pointer [--delay MS] COMMAND...
//   virtual-pointer [--delay MS] -     commands read a line at a time from standard input,
//                                      each line answered "ok" or "error" once it is done: one
//                                      pointer device for a whole test run
//     move X Y                  the pointer to X,Y
//     press [BUTTON]            BUTTON: left (default), middle, right
//     release [BUTTON]
//     click [BUTTON]            press and release
//     drag X0 Y0 X1 Y1 STEPS    move to X0,Y0, press, STEPS even relative motions to X1,Y1
//                               (as a mouse moves), release
//     drag-absolute X0 Y0 X1 Y1 STEPS   the same with absolute motions (as a tablet moves)
//     wait MS
//
// Each request is flushed and answered (a round trip) and followed by the delay (default
// 30 ms), so that the client under the pointer receives each motion as an event of its own.

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fake-input-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace {

struct Output {
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  int32_t x = 0, y = 0, width = 0, height = 0;
};

struct Globals {
  zwlr_virtual_pointer_manager_v1* wlrManager = nullptr;
  org_kde_kwin_fake_input* fakeInput = nullptr;
  zxdg_output_manager_v1* outputManager = nullptr;
  wl_seat* seat = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;

  ~Globals() {
    for (auto& output : outputs) {
      if (output->xdgOutput != nullptr) zxdg_output_v1_destroy(output->xdgOutput);
      wl_output_destroy(output->output);
    }
    if (wlrManager != nullptr) zwlr_virtual_pointer_manager_v1_destroy(wlrManager);
    if (fakeInput != nullptr) org_kde_kwin_fake_input_destroy(fakeInput);
    if (outputManager != nullptr) zxdg_output_manager_v1_destroy(outputManager);
    if (seat != nullptr) wl_seat_destroy(seat);
  }
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  auto* globals = static_cast<Globals*>(data);
  std::string_view which = interface;
  if (which == zwlr_virtual_pointer_manager_v1_interface.name) {
    globals->wlrManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  } else if (which == org_kde_kwin_fake_input_interface.name && version >= 3) {
    globals->fakeInput = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 3));
  } else if (which == zxdg_output_manager_v1_interface.name) {
    globals->outputManager = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
  } else if (which == wl_seat_interface.name && globals->seat == nullptr) {
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (which == wl_output_interface.name) {
    auto output = std::make_unique<Output>();
    output->output =
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
    globals->outputs.push_back(std::move(output));
  }
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

void onLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  auto* output = static_cast<Output*>(data);
  output->x = x;
  output->y = y;
}

void onLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  auto* output = static_cast<Output*>(data);
  output->width = width;
  output->height = height;
}

void onDone(void*, zxdg_output_v1*) {}
void onName(void*, zxdg_output_v1*, const char*) {}
void onDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener xdgOutputListener = {onLogicalPosition, onLogicalSize, onDone, onName,
                                                   onDescription};

// The bounding box of the outputs in the logical layout: wlroots maps an absolute position
// with no output onto this box.
struct Layout {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

std::optional<Layout> layoutOf(const Globals& globals) {
  if (globals.outputs.empty()) return std::nullopt;
  int32_t left = std::numeric_limits<int32_t>::max(), top = left;
  int32_t right = std::numeric_limits<int32_t>::min(), bottom = right;
  for (const auto& output : globals.outputs) {
    left = std::min(left, output->x);
    top = std::min(top, output->y);
    right = std::max(right, output->x + output->width);
    bottom = std::max(bottom, output->y + output->height);
  }
  if (right <= left || bottom <= top) return std::nullopt;
  return Layout{left, top, right - left, bottom - top};
}

uint32_t now() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class Pointer {
 public:
  Pointer(wl_display* display, Globals& globals, Layout layout, int delayMs)
      : display_(display), globals_(globals), layout_(layout), delayMs_(delayMs) {
    if (globals_.wlrManager != nullptr) {
      wlr_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals_.wlrManager,
                                                                    globals_.seat);
    } else {
      org_kde_kwin_fake_input_authenticate(globals_.fakeInput, "virtual-pointer", "desktop tests");
    }
  }

  // False when the position lies outside the layout.
  bool move(double x, double y) {
    if (wlr_ != nullptr) {
      double localX = x - layout_.x, localY = y - layout_.y;
      if (localX < 0 || localY < 0 || localX > layout_.width || localY > layout_.height) {
        return false;
      }
      zwlr_virtual_pointer_v1_motion_absolute(
          wlr_, now(), static_cast<uint32_t>(std::lround(localX)),
          static_cast<uint32_t>(std::lround(localY)), static_cast<uint32_t>(layout_.width),
          static_cast<uint32_t>(layout_.height));
      zwlr_virtual_pointer_v1_frame(wlr_);
    } else {
      org_kde_kwin_fake_input_pointer_motion_absolute(globals_.fakeInput, wl_fixed_from_double(x),
                                                      wl_fixed_from_double(y));
    }
    settle();
    return true;
  }

  // Relative motion, as a mouse reports it (the compositor sends it on to relative-pointer
  // clients as well).
  void moveBy(double dx, double dy) {
    if (wlr_ != nullptr) {
      zwlr_virtual_pointer_v1_motion(wlr_, now(), wl_fixed_from_double(dx),
                                     wl_fixed_from_double(dy));
      zwlr_virtual_pointer_v1_frame(wlr_);
    } else {
      org_kde_kwin_fake_input_pointer_motion(globals_.fakeInput, wl_fixed_from_double(dx),
                                             wl_fixed_from_double(dy));
    }
    settle();
  }

  void button(uint32_t code, bool pressed) {
    if (wlr_ != nullptr) {
      zwlr_virtual_pointer_v1_button(
          wlr_, now(), code,
          pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(wlr_);
    } else {
      org_kde_kwin_fake_input_button(
          globals_.fakeInput, code,
          pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    }
    settle();
  }

  void wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  ~Pointer() {
    if (wlr_ != nullptr) zwlr_virtual_pointer_v1_destroy(wlr_);
    wl_display_roundtrip(display_);
  }

 private:
  void settle() {
    wl_display_roundtrip(display_);
    wait(delayMs_);
  }

  wl_display* display_;
  Globals& globals_;
  Layout layout_;
  int delayMs_;
  zwlr_virtual_pointer_v1* wlr_ = nullptr;
};

int usage(const char* why) {
  std::fprintf(stderr,
               "virtual-pointer: %s\nusage: virtual-pointer [--delay MS] COMMAND...\n"
               "  move X Y | press [BUTTON] | release [BUTTON] | click [BUTTON] |\n"
               "  drag X0 Y0 X1 Y1 STEPS | drag-absolute X0 Y0 X1 Y1 STEPS | wait MS\n"
               "  (BUTTON: left, middle, right)\n",
               why);
  return 2;
}

std::optional<double> number(const char* text) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<uint32_t> buttonNamed(std::string_view name) {
  if (name == "left") return BTN_LEFT;
  if (name == "middle") return BTN_MIDDLE;
  if (name == "right") return BTN_RIGHT;
  return std::nullopt;
}

// One command of the command line, run; answers the index of the next one, or nothing after
// a usage error (already printed).
std::optional<int> runCommand(Pointer& pointer, int argc, char** argv, int at) {
  std::string_view command = argv[at];
  auto numbers = [&](int count) -> std::optional<std::vector<double>> {
    if (at + count >= argc) return std::nullopt;
    std::vector<double> values;
    for (int i = 1; i <= count; ++i) {
      auto value = number(argv[at + i]);
      if (!value) return std::nullopt;
      values.push_back(*value);
    }
    return values;
  };
  auto optionalButton = [&]() -> std::pair<std::optional<uint32_t>, int> {
    if (at + 1 < argc) {
      if (auto code = buttonNamed(argv[at + 1])) return {code, 2};
    }
    return {BTN_LEFT, 1};
  };
  auto outside = [&](double x, double y) {
    std::fprintf(stderr, "virtual-pointer: %g,%g lies outside the outputs\n", x, y);
    return std::nullopt;
  };

  if (command == "move") {
    auto xy = numbers(2);
    if (!xy) return usage("move needs X Y"), std::nullopt;
    if (!pointer.move((*xy)[0], (*xy)[1])) return outside((*xy)[0], (*xy)[1]);
    return at + 3;
  }
  if (command == "press" || command == "release" || command == "click") {
    auto [code, used] = optionalButton();
    if (command != "release") pointer.button(*code, true);
    if (command != "press") pointer.button(*code, false);
    return at + used;
  }
  if (command == "drag" || command == "drag-absolute") {
    auto values = numbers(5);
    if (!values || (*values)[4] < 1) return usage("drag needs X0 Y0 X1 Y1 STEPS"), std::nullopt;
    auto& v = *values;
    int steps = static_cast<int>(v[4]);
    if (!pointer.move(v[0], v[1])) return outside(v[0], v[1]);
    pointer.button(BTN_LEFT, true);
    double lastX = v[0], lastY = v[1];
    for (int i = 1; i <= steps; ++i) {
      double x = v[0] + (v[2] - v[0]) * i / steps, y = v[1] + (v[3] - v[1]) * i / steps;
      if (command == "drag") {
        pointer.moveBy(x - lastX, y - lastY);
      } else if (!pointer.move(x, y)) {
        pointer.button(BTN_LEFT, false);
        return outside(x, y);
      }
      lastX = x;
      lastY = y;
    }
    pointer.button(BTN_LEFT, false);
    return at + 6;
  }
  if (command == "wait") {
    auto ms = numbers(1);
    if (!ms || (*ms)[0] < 0) return usage("wait needs MS"), std::nullopt;
    pointer.wait(static_cast<int>((*ms)[0]));
    return at + 2;
  }
  usage(("unknown command " + std::string(command)).c_str());
  return std::nullopt;
}

int run(wl_display* display, int argc, char** argv, int at, int delayMs) {
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, &globals);
  wl_display_roundtrip(display);
  if (globals.wlrManager == nullptr && globals.fakeInput == nullptr) {
    std::fprintf(stderr,
                 "virtual-pointer: the compositor offers neither zwlr_virtual_pointer_manager_v1 "
                 "nor org_kde_kwin_fake_input (version 3)\n");
    wl_registry_destroy(registry);
    return 2;
  }
  Layout layout;
  if (globals.wlrManager != nullptr) {
    if (globals.outputManager == nullptr) {
      std::fprintf(stderr, "virtual-pointer: the compositor offers no zxdg_output_manager_v1\n");
      wl_registry_destroy(registry);
      return 2;
    }
    for (auto& output : globals.outputs) {
      output->xdgOutput =
          zxdg_output_manager_v1_get_xdg_output(globals.outputManager, output->output);
      zxdg_output_v1_add_listener(output->xdgOutput, &xdgOutputListener, output.get());
    }
    wl_display_roundtrip(display);
    auto found = layoutOf(globals);
    if (!found) {
      std::fprintf(stderr, "virtual-pointer: the compositor has no output\n");
      wl_registry_destroy(registry);
      return 2;
    }
    layout = *found;
  }

  int status = 0;
  {
    Pointer pointer(display, globals, layout, delayMs);
    auto runAll = [&](int count, char** words, int from) {
      while (from < count) {
        auto next = runCommand(pointer, count, words, from);
        if (!next) return false;
        from = *next;
      }
      return true;
    };
    if (at + 1 == argc && std::strcmp(argv[at], "-") == 0) {
      std::string line;
      while (std::getline(std::cin, line)) {
        std::istringstream split(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(split), {}};
        std::vector<char*> pointers;
        pointers.push_back(argv[0]);
        for (auto& word : words) pointers.push_back(word.data());
        bool done = runAll(static_cast<int>(pointers.size()), pointers.data(), 1) &&
                    wl_display_get_error(display) == 0;
        std::cout << (done ? "ok" : "error") << std::endl;
      }
    } else if (!runAll(argc, argv, at)) {
      status = 2;
    }
  }
  if (wl_display_get_error(display) != 0) {
    std::fprintf(stderr, "virtual-pointer: the compositor refused a request\n");
    status = 1;
  }
  wl_registry_destroy(registry);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int at = 1, delayMs = 30;
  if (at + 1 < argc && std::strcmp(argv[at], "--delay") == 0) {
    auto delay = number(argv[at + 1]);
    if (!delay || *delay < 0) return usage("--delay needs MS");
    delayMs = static_cast<int>(*delay);
    at += 2;
  }
  if (at >= argc) return usage("no command");

  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "virtual-pointer: no Wayland display\n");
    return 2;
  }
  int status = run(display, argc, argv, at, delayMs);
  wl_display_disconnect(display);
  return status;
}
