// The desktop host's first timelines and its one text measurer, made ready on other threads
// while GTK opens the display.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/catalogue.hpp"
#include "host/desktop/placement.hpp"
#include "platform/ui/text_measurer.hpp"

namespace host::desktop {

/// What a start costs beside GTK is the placed widgets' first timelines and, above all, their
/// first layouts: reading the font configuration, loading the fonts (fontconfig's matches, the
/// font files, the shaping tables) and shaping the texts. None of it needs the display. So the
/// font configuration is read on a thread of its own from the moment the command line is
/// understood, while the host claims the session; then a worker asks each placed kind and
/// family for its timeline and lays out its current entry while GTK opens the display and makes
/// the first window. The host takes those timelines instead of asking again, and its own layouts
/// find the fonts loaded and the texts shaped. The document is watched before the worker starts,
/// so a change while the worker reads it still reloads the widgets.
///
/// The measurer's pango objects serve one thread at a time: it, and the timelines, are handed
/// over only once the worker is done.
class PreparedStart {
 public:
  /// Starts reading the font configuration.
  PreparedStart();
  ~PreparedStart();
  PreparedStart(const PreparedStart&) = delete;
  PreparedStart& operator=(const PreparedStart&) = delete;

  /// Starts the worker on the first timelines and layouts of `placements`. Once only.
  void begin(const Catalogue& catalogue, const std::vector<Placement>& placements);

  /// The measurer; the first call waits for the worker. Only for the thread that made this.
  const platform::ui::SystemTextMeasurer& measurer() const;
  /// The timeline asked for `kind` in `family`, once; none after that, or once `discard`ed.
  std::optional<platform::widgetkit::HostTimeline> take(const std::string& kind,
                                                        platform::widgetkit::WidgetFamily family);
  /// The document changed since the worker read it: every widget asks anew.
  void discard();

 private:
  void finish() const;

  using Key = std::pair<std::string, platform::widgetkit::WidgetFamily>;
  // Made on the worker too: making pango's font map is a millisecond of its own.
  mutable std::unique_ptr<platform::ui::SystemTextMeasurer> measurer_;
  std::map<Key, std::optional<platform::widgetkit::HostTimeline>> timelines_;
  mutable std::thread configuration_;  ///< reading the font configuration; the worker joins it
  mutable std::thread worker_;
};

}  // namespace host::desktop
