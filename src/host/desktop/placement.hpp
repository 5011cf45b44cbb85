// Where the desktop host puts its widgets: placements from the command line, the host's saved
// settings file, or the default stack; and that settings file, read and written atomically.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/catalogue.hpp"
#include "platform/ui/widget_layout.hpp"
#include "platform/widgetkit/widget_family.hpp"

namespace host::desktop {

struct Placement {
  std::string kind;
  platform::widgetkit::WidgetFamily family = platform::widgetkit::WidgetFamily::systemMedium;
  /// The top-left corner in points from the monitor's top-left; none: the next free place in
  /// the default stack.
  std::optional<platform::ui::Point> origin;
  /// A connector name or an index; none: the primary monitor.
  std::optional<std::string> monitor;
};

/// Reads `KIND:FAMILY[@X,Y[@MONITOR]]`; throws UsageError for an unknown kind or family or a
/// malformed position.
Placement parsePlacement(std::string_view text, const Catalogue& catalogue);

/// One medium widget of each kind, in catalogue order.
std::vector<Placement> defaultPlacements(const Catalogue& catalogue);

/// Gives every placement without an origin its place in the stack at the monitor's top left,
/// the widgets 16 points apart, below the ones stacked before it.
std::vector<Placement> stacked(std::vector<Placement> placements);

/// The distance between stacked widgets and from the monitor's edges, in points.
inline constexpr double stackGap = 16;

/// `${XDG_CONFIG_HOME:-$HOME/.config}/tarnix-widgets/desktop.ini`.
std::string settingsPath();

/// The settings file's text; none when there is no file. A file that is not a regular file (a
/// FIFO, a device, a directory) is an error, found without blocking on it.
struct SettingsText {
  std::optional<std::string> text;
  std::optional<std::string> error;
};
SettingsText readSettingsFile(const std::string& path);

struct LoadedPlacements {
  std::vector<Placement> placements;  ///< empty when the file is missing or unusable
  std::optional<std::string> error;   ///< why a file that exists could not be used
  /// One line for each group left out (an unknown kind, a bad position), naming it; the
  /// other groups are kept.
  std::vector<std::string> dropped;
  bool lockPositions = false;  ///< "Lock positions": a press never drags
};
LoadedPlacements loadPlacements(const std::string& path, const Catalogue& catalogue);
/// The settings file's text read as `loadPlacements` reads it; `where` names it in errors.
LoadedPlacements parsePlacements(std::string_view text, const std::string& where,
                                 const Catalogue& catalogue);

/// A position in logical pixels as the windowing system takes it: X11 and GTK keep positions
/// in 16 bits, so a value is clamped there before it becomes an integer, never wrapped.
int pixelPosition(double value);

/// Where a widget ends up once it is kept whole on one monitor.
struct OnMonitor {
  std::size_t monitor = 0;     ///< an index into the monitors given
  platform::ui::Point origin;  ///< from that monitor's top-left corner
  /// Whether the widget was on no monitor whole (some of it, or all, off every monitor).
  bool broughtBack = false;
};

/// Keeps a widget of `size` at `origin` (from the top-left of `monitors[from]`, the monitors'
/// areas in screen coordinates) whole on one monitor: unchanged where it lies whole on its own,
/// moved to another where it lies whole on that one, else brought onto the monitor under its
/// centre, or the nearest to it, as little as it takes.
OnMonitor keptWhole(const std::vector<platform::ui::Rect>& monitors, std::size_t from,
                    platform::ui::Point origin, platform::ui::Size size);

/// The group of the host's own settings in the settings file:
///   [Settings]
///   LockPositions=true
inline constexpr const char* settingsGroup = "Settings";

/// The settings file's text for these placements and settings, as `savePlacements` writes it.
std::string settingsText(const std::vector<Placement>& placements, bool lockPositions = false);

/// Writes the placements through a temporary file renamed into place; the error says why not.
std::optional<std::string> savePlacements(const std::string& path,
                                          const std::vector<Placement>& placements,
                                          bool lockPositions = false);

}  // namespace host::desktop
