// Placements: the command line's form, the default stack and the host's settings file.
#include "host/desktop/placement.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>

namespace host::desktop {

using platform::widgetkit::familyName;
using platform::widgetkit::sizeOf;

namespace {

// The whole text must be consumed and the value must be finite. For example, "16" gives 16, while
// "16px", " 16", "+16", "inf" and "" all give none.
std::optional<double> parseNumber(std::string_view text) {
  double value = 0;
  const auto* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// This lets a unique_ptr free the key file with g_key_file_free on every return path, including
// the path where an exception is thrown.
struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// This takes ownership of `error`, copies its message and frees it. A null error reads as "unknown
// error".
std::string takeMessage(GError* error) {
  std::string message = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return message;
}

}  // namespace

// Example: "K:medium@16,32@1" gives kind from catalogue.widget("K"), family medium, origin (16,32)
// and monitor "1". "K:small" stops after the family.
Placement parsePlacement(std::string_view text, const Catalogue& catalogue) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    throw UsageError{"--place " + std::string(text) + ": expected KIND:FAMILY[@X,Y[@MONITOR]]"};
  }
  Placement placement;
  // What is stored is the kind reported by the catalogue entry, not the text as typed.
  placement.kind = catalogue.widget(text.substr(0, colon)).kind();
  auto rest = text.substr(colon + 1);
  const auto at = rest.find('@');
  placement.family = parseFamily(rest.substr(0, at));
  // Without '@', origin and monitor stay empty, and `stacked` gives the widget its place later.
  if (at == std::string_view::npos) return placement;
  rest = rest.substr(at + 1);
  const auto monitorAt = rest.find('@');
  const auto position = rest.substr(0, monitorAt);
  const auto comma = position.find(',');
  const auto x = parseNumber(position.substr(0, comma));
  // A position without a comma has no Y. "16" fails here, and "16,32,4" fails because "32,4" is
  // not a number.
  const auto y =
      comma == std::string_view::npos ? std::nullopt : parseNumber(position.substr(comma + 1));
  if (!x || !y) {
    throw UsageError{"--place " + std::string(text) + ": \"" + std::string(position) +
                     "\" is not a position X,Y in points"};
  }
  placement.origin = platform::ui::Point{*x, *y};
  if (monitorAt != std::string_view::npos) {
    const auto monitor = rest.substr(monitorAt + 1);
    // A trailing '@', as in "16,32@", is refused instead of being read as no monitor.
    if (monitor.empty()) throw UsageError{"--place " + std::string(text) + ": empty monitor"};
    placement.monitor = std::string(monitor);
  }
  return placement;
}

std::vector<Placement> defaultPlacements(const Catalogue& catalogue) {
  std::vector<Placement> placements;
  for (const auto& widget : catalogue.widgets()) {
    placements.push_back({widget.kind(), platform::widgetkit::WidgetFamily::systemMedium,
                          std::nullopt, std::nullopt});
  }
  return placements;
}

// Only placements without an origin are stacked, and only they advance y. Placed widgets are
// skipped and take no room in the stack. With a height of h, the first stacked widget goes at
// (16,16) and the next at (16, 32+h).
std::vector<Placement> stacked(std::vector<Placement> placements) {
  double y = stackGap;
  for (auto& placement : placements) {
    if (placement.origin) continue;
    placement.origin = platform::ui::Point{stackGap, y};
    y += sizeOf(placement.family).height + stackGap;
  }
  return placements;
}

std::string settingsPath() {
  // g_get_user_config_dir gives XDG_CONFIG_HOME, or its fallback of ~/.config.
  return std::string(g_get_user_config_dir()) + "/tarnix-widgets/desktop.ini";
}

// Opened without blocking and checked before a byte is read: a FIFO or a device put where the
// settings file belongs would otherwise hold the host before it shows anything.
SettingsText readSettingsFile(const std::string& path) {
  // O_NONBLOCK makes opening a FIFO that has no writer return at once. O_CLOEXEC keeps the
  // descriptor out of launched applications.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // A missing file is not an error: both fields stay empty and the caller falls back to other
    // placements.
    if (errno == ENOENT) return {};
    // errno is read at once, before any other call can change it.
    return {std::nullopt, std::string(g_strerror(errno))};
  }
  struct stat status {};
  SettingsText answer;
  if (::fstat(fd, &status) != 0) {
    answer.error = g_strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    answer.error = "not a regular file";
  } else {
    std::string text;
    char buffer[8192];
    for (;;) {
      const auto count = ::read(fd, buffer, sizeof buffer);
      // A read interrupted by a signal is retried rather than treated as an error.
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        answer.error = g_strerror(errno);
        break;
      }
      // Only end of file sets the text. A failed read leaves the text empty and the error set.
      if (count == 0) {
        answer.text = std::move(text);
        break;
      }
      text.append(buffer, static_cast<std::size_t>(count));
    }
  }
  ::close(fd);
  return answer;
}

// One group a widget, in the order the widgets were placed:
//   [Widget 1]
//   Kind=TarnixTodayStatsWidget
//   Family=medium
//   Position=16;16;
//   Monitor=HDMI-1
// A group that cannot be used is left out alone, so that one unknown kind (written by a newer
// host, say) costs only that widget, and the next save keeps the others where they were.
LoadedPlacements parsePlacements(std::string_view text, const std::string& where,
                                 const Catalogue& catalogue) {
  KeyFile file(g_key_file_new());
  GError* error = nullptr;
  // Text that is not a key file fails as a whole: no placements, nothing dropped, and positions
  // unlocked.
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, &error)) {
    return {{}, where + ": " + takeMessage(error), {}};
  }
  LoadedPlacements loaded;
  gsize count = 0;
  // Groups come back in file order, so widgets are placed in the order they were saved.
  gchar** groups = g_key_file_get_groups(file.get(), &count);
  for (gsize i = 0; i < count; ++i) {
    const char* group = groups[i];
    // The host's own settings, beside the widgets' groups.
    if (std::string_view(group) == settingsGroup) {
      // A missing or non-boolean LockPositions reads as FALSE, so it is unlocked.
      loaded.lockPositions =
          g_key_file_get_boolean(file.get(), group, "LockPositions", nullptr) == TRUE;
      continue;
    }
    const auto named = where + ": [" + group + "]: ";
    gchar* kind = g_key_file_get_string(file.get(), group, "Kind", &error);
    // Family is read only when Kind was found, so at most one GError is set for a group.
    gchar* family = kind ? g_key_file_get_string(file.get(), group, "Family", &error) : nullptr;
    std::optional<std::string> bad;
    if (kind == nullptr || family == nullptr) {
      bad = takeMessage(error);
    } else {
      try {
        // An unknown kind or family throws a UsageError, which the catch below turns into the
        // reason this group is dropped.
        Placement placement{catalogue.widget(kind).kind(), parseFamily(family), std::nullopt,
                            std::nullopt};
        // Position is optional. Without it, origin stays empty and the widget is stacked.
        if (g_key_file_has_key(file.get(), group, "Position", nullptr)) {
          gsize length = 0;
          gdouble* position =
              g_key_file_get_double_list(file.get(), group, "Position", &length, &error);
          if (position == nullptr) {
            bad = "Position: " + takeMessage(error);
          } else if (length != 2 || !std::isfinite(position[0]) || !std::isfinite(position[1])) {
            // GLib reads nan and inf as numbers; the command line refuses them, and so does this.
            bad = "Position: expected X;Y; in points";
          } else {
            placement.origin = platform::ui::Point{position[0], position[1]};
          }
          g_free(position);
        }
        // An empty Monitor value counts as none, which means the primary monitor.
        if (gchar* monitor = g_key_file_get_string(file.get(), group, "Monitor", nullptr)) {
          if (*monitor != '\0') placement.monitor = monitor;
          g_free(monitor);
        }
        // A bad position drops the whole group, even when its kind and family were good.
        if (!bad) loaded.placements.push_back(std::move(placement));
      } catch (const UsageError& usage) {
        bad = usage.message;
      }
    }
    // For example: "path: [Widget 2]: Position: expected X;Y; in points".
    if (bad) loaded.dropped.push_back(named + *bad);
    g_free(kind);
    g_free(family);
  }
  g_strfreev(groups);
  return loaded;
}

LoadedPlacements loadPlacements(const std::string& path, const Catalogue& catalogue) {
  const auto read = readSettingsFile(path);
  // A file that exists but cannot be read gives an error with empty placements and positions
  // unlocked.
  if (read.error) return {{}, path + ": " + *read.error, {}};
  if (!read.text) return {};
  return parsePlacements(*read.text, path, catalogue);
}

int pixelPosition(double value) {
  constexpr double low = -32768;
  constexpr double high = 32767;
  // NaN fails every comparison, so it lands here and becomes -32768.
  if (!(value >= low)) return static_cast<int>(low);  // NaN too: never an undefined cast
  // The value is clamped, then floored. For example, 40000 gives 32767, 12.7 gives 12 and -0.5
  // gives -1.
  return static_cast<int>(std::floor(std::min(value, high)));
}

namespace {

bool contains(const platform::ui::Rect& area, const platform::ui::Rect& widget) {
  // Edges count as inside, so a widget exactly the monitor's size fits.
  return widget.x >= area.x && widget.y >= area.y &&
         widget.x + widget.width <= area.x + area.width &&
         widget.y + widget.height <= area.y + area.height;
}

// From a point to a monitor's area; 0 inside it.
double distance(const platform::ui::Rect& area, platform::ui::Point point) {
  // At most one of the three terms is positive. For an area spanning x 0 to 1920 and a point at x
  // 2000, dx is 80.
  const double dx = std::max({area.x - point.x, 0.0, point.x - (area.x + area.width)});
  const double dy = std::max({area.y - point.y, 0.0, point.y - (area.y + area.height)});
  return std::hypot(dx, dy);
}

// The start of a widget of `length` kept within [start, start + room): its own where it fits,
// the nearest that fits otherwise, the area's start where it cannot fit at all.
double within(double value, double length, double start, double room) {
  // With start 0, room 1920 and length 400: a value of 1700 becomes 1520, -50 becomes 0, and a
  // length of 2000 gives 0.
  return std::max(start, std::min(value, start + room - length));
}

}  // namespace

OnMonitor keptWhole(const std::vector<platform::ui::Rect>& monitors, std::size_t from,
                    platform::ui::Point origin, platform::ui::Size size) {
  // With no monitors, the widget is returned unchanged.
  if (monitors.empty()) return {from, origin, false};
  // An out-of-range monitor index falls back to the first monitor.
  if (from >= monitors.size()) from = 0;
  // A non-finite origin is reset to the stack's first corner before anything is measured.
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) origin = {stackGap, stackGap};
  const auto& own = monitors[from];
  // The widget's rectangle in screen coordinates, which every monitor test uses.
  const platform::ui::Rect widget{own.x + origin.x, own.y + origin.y, size.width, size.height};
  if (contains(own, widget)) return {from, origin, false};
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (contains(monitors[i], widget)) {
      // The origin is converted back into coordinates relative to monitor i.
      return {i, {widget.x - monitors[i].x, widget.y - monitors[i].y}, false};
    }
  }
  const platform::ui::Point centre{widget.x + size.width / 2, widget.y + size.height / 2};
  std::size_t nearest = from;
  // The search starts from the widget's own monitor and replaces it only on a strictly smaller
  // distance, so the own monitor wins ties. A monitor containing the centre has distance 0.
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (distance(monitors[i], centre) < distance(monitors[nearest], centre)) nearest = i;
  }
  const auto& area = monitors[nearest];
  return {nearest,
          {within(widget.x, size.width, area.x, area.width) - area.x,
           within(widget.y, size.height, area.y, area.height) - area.y},
          true};
}

std::string settingsText(const std::vector<Placement>& placements, bool lockPositions) {
  KeyFile file(g_key_file_new());
  // The Settings group is written only when locked. Loading a file without it reads as unlocked.
  if (lockPositions) {
    g_key_file_set_boolean(file.get(), settingsGroup, "LockPositions", TRUE);
  }
  int number = 0;
  for (const auto& placement : placements) {
    // Groups are numbered from 1 in the placements' order.
    const auto group = "Widget " + std::to_string(++number);
    g_key_file_set_string(file.get(), group.c_str(), "Kind", placement.kind.c_str());
    g_key_file_set_string(file.get(), group.c_str(), "Family",
                          std::string(familyName(placement.family)).c_str());
    if (placement.origin) {
      double position[2] = {placement.origin->x, placement.origin->y};
      // This writes "X;Y;", the form that `parsePlacements` reads back.
      g_key_file_set_double_list(file.get(), group.c_str(), "Position", position, 2);
    }
    if (placement.monitor) {
      g_key_file_set_string(file.get(), group.c_str(), "Monitor", placement.monitor->c_str());
    }
  }
  gsize length = 0;
  gchar* text = g_key_file_to_data(file.get(), &length, nullptr);
  // The text is copied by its length, so the copy does not depend on a terminating NUL.
  std::string answer(text, length);
  g_free(text);
  return answer;
}

std::optional<std::string> savePlacements(const std::string& path,
                                          const std::vector<Placement>& placements,
                                          bool lockPositions) {
  const auto text = settingsText(placements, lockPositions);
  std::error_code ignored;
  // A failure to create the directory is ignored here; it then shows up as the write's error
  // below.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  GError* error = nullptr;
  // g_file_set_contents writes a temporary file beside the target and renames it into place.
  if (!g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), &error)) {
    // The error names the path, as the load errors do.
    return path + ": " + takeMessage(error);
  }
  return std::nullopt;
}

}  // namespace host::desktop
