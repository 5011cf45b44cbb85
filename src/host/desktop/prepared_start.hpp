// The desktop host's first timelines and its one text measurer, made ready on a worker thread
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
/// first layouts: loading the fonts (fontconfig's matches, the font files, the shaping tables)
/// and shaping the texts. None of it needs the display, so a worker thread asks each placed kind
/// and family for its timeline and lays out its current entry while GTK opens the display and
/// makes the first window. The host then takes those timelines instead of asking again, and its
/// own layouts find the fonts loaded and the texts shaped. The document is watched before this
/// starts, so a change while the worker reads it still reloads the widgets.
///
/// The measurer's pango objects serve one thread at a time: it, and the timelines, are handed
/// over only once the worker is done.
class PreparedStart {
 public:
  PreparedStart(const Catalogue& catalogue, const std::vector<Placement>& placements);
  ~PreparedStart();
  PreparedStart(const PreparedStart&) = delete;
  PreparedStart& operator=(const PreparedStart&) = delete;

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
  std::unique_ptr<platform::ui::SystemTextMeasurer> measurer_;
  std::map<Key, std::optional<platform::widgetkit::HostTimeline>> timelines_;
  mutable std::thread worker_;
};

}  // namespace host::desktop
