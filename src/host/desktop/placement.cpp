// Placements: the command line's form, the default stack and the host's settings file.
#include "host/desktop/placement.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>

namespace host::desktop {

using platform::widgetkit::familyName;
using platform::widgetkit::sizeOf;

namespace {

std::optional<double> parseNumber(std::string_view text) {
  double value = 0;
  const auto* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

std::string takeMessage(GError* error) {
  std::string message = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return message;
}

}  // namespace

Placement parsePlacement(std::string_view text, const Catalogue& catalogue) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    throw UsageError{"--place " + std::string(text) + ": expected KIND:FAMILY[@X,Y[@MONITOR]]"};
  }
  Placement placement;
  placement.kind = catalogue.widget(text.substr(0, colon)).kind();
  auto rest = text.substr(colon + 1);
  const auto at = rest.find('@');
  placement.family = parseFamily(rest.substr(0, at));
  if (at == std::string_view::npos) return placement;
  rest = rest.substr(at + 1);
  const auto monitorAt = rest.find('@');
  const auto position = rest.substr(0, monitorAt);
  const auto comma = position.find(',');
  const auto x = parseNumber(position.substr(0, comma));
  const auto y =
      comma == std::string_view::npos ? std::nullopt : parseNumber(position.substr(comma + 1));
  if (!x || !y) {
    throw UsageError{"--place " + std::string(text) + ": \"" + std::string(position) +
                     "\" is not a position X,Y in points"};
  }
  placement.origin = platform::ui::Point{*x, *y};
  if (monitorAt != std::string_view::npos) {
    const auto monitor = rest.substr(monitorAt + 1);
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
  return std::string(g_get_user_config_dir()) + "/tarnix-widgets/desktop.ini";
}

// Opened without blocking and checked before a byte is read: a FIFO or a device put where the
// settings file belongs would otherwise hold the host before it shows anything.
SettingsText readSettingsFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return {};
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
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        answer.error = g_strerror(errno);
        break;
      }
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
LoadedPlacements loadPlacements(const std::string& path, const Catalogue& catalogue) {
  const auto read = readSettingsFile(path);
  if (read.error) return {{}, path + ": " + *read.error};
  if (!read.text) return {};
  KeyFile file(g_key_file_new());
  GError* error = nullptr;
  if (!g_key_file_load_from_data(file.get(), read.text->data(), read.text->size(), G_KEY_FILE_NONE,
                                 &error)) {
    return {{}, path + ": " + takeMessage(error)};
  }
  LoadedPlacements loaded;
  gsize count = 0;
  gchar** groups = g_key_file_get_groups(file.get(), &count);
  for (gsize i = 0; i < count && !loaded.error; ++i) {
    const char* group = groups[i];
    const auto where = path + ": [" + group + "]: ";
    gchar* kind = g_key_file_get_string(file.get(), group, "Kind", &error);
    gchar* family = kind ? g_key_file_get_string(file.get(), group, "Family", &error) : nullptr;
    if (kind == nullptr || family == nullptr) {
      loaded.error = where + takeMessage(error);
    } else {
      try {
        Placement placement{catalogue.widget(kind).kind(), parseFamily(family), std::nullopt,
                            std::nullopt};
        if (g_key_file_has_key(file.get(), group, "Position", nullptr)) {
          gsize length = 0;
          gdouble* position =
              g_key_file_get_double_list(file.get(), group, "Position", &length, &error);
          if (position == nullptr || length != 2) {
            loaded.error =
                where + "Position: " + (position == nullptr ? takeMessage(error) : "expected X;Y;");
          } else {
            placement.origin = platform::ui::Point{position[0], position[1]};
          }
          g_free(position);
        }
        if (gchar* monitor = g_key_file_get_string(file.get(), group, "Monitor", nullptr)) {
          placement.monitor = monitor;
          g_free(monitor);
        }
        loaded.placements.push_back(std::move(placement));
      } catch (const UsageError& usage) {
        loaded.error = where + usage.message;
      }
    }
    g_free(kind);
    g_free(family);
  }
  g_strfreev(groups);
  if (loaded.error) loaded.placements.clear();
  return loaded;
}

std::optional<std::string> savePlacements(const std::string& path,
                                          const std::vector<Placement>& placements) {
  KeyFile file(g_key_file_new());
  int number = 0;
  for (const auto& placement : placements) {
    const auto group = "Widget " + std::to_string(++number);
    g_key_file_set_string(file.get(), group.c_str(), "Kind", placement.kind.c_str());
    g_key_file_set_string(file.get(), group.c_str(), "Family",
                          std::string(familyName(placement.family)).c_str());
    if (placement.origin) {
      double position[2] = {placement.origin->x, placement.origin->y};
      g_key_file_set_double_list(file.get(), group.c_str(), "Position", position, 2);
    }
    if (placement.monitor) {
      g_key_file_set_string(file.get(), group.c_str(), "Monitor", placement.monitor->c_str());
    }
  }
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  gsize length = 0;
  gchar* text = g_key_file_to_data(file.get(), &length, nullptr);
  GError* error = nullptr;
  // g_file_set_contents writes a temporary file beside the target and renames it into place.
  const bool written = g_file_set_contents(path.c_str(), text, static_cast<gssize>(length), &error);
  g_free(text);
  if (!written) return path + ": " + takeMessage(error);
  return std::nullopt;
}

}  // namespace host::desktop
