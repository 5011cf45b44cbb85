// The desktop host: one window per placed widget, each asking its provider for a timeline at
// start, at its reload date (a one-shot timer, no polling) and as soon as the document
// changes; taps handed to the launcher; placements the user changes saved.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

#include "host/catalogue.hpp"
#include "host/desktop/document_changes.hpp"
#include "host/desktop/events.hpp"
#include "host/desktop/launcher.hpp"
#include "host/desktop/placement.hpp"
#include "host/desktop/prepared_start.hpp"
#include "host/desktop/settings_watch.hpp"
#include "host/desktop/surface.hpp"
#include "host/desktop/widget_window.hpp"
#include "host/host_clock.hpp"

namespace host::desktop {

struct DesktopSettings {
  std::string path;            ///< the settings file the user's changes are saved to
  double timerRate = 1;        ///< how fast the host's timers run; above 1 only in tests
  bool lockPositions = false;  ///< "Lock positions", as the settings file last said
};

/// The catalogue's document watched from now on, so that a change after this is seen by the
/// host that takes the watch over; none where the document is not a file.
std::unique_ptr<DocumentChanges> watchDocument(const Catalogue& catalogue);

class DesktopHost final : public WidgetWindow::Delegate {
 public:
  /// `documentChanges`: the document's watch (see `watchDocument`), none for a document that
  /// is not a file; `start`: the first timelines and the measurer, made ready meanwhile.
  DesktopHost(const Catalogue& catalogue, std::unique_ptr<DocumentChanges> documentChanges,
              PreparedStart& start, GdkDisplay* display, const Surface& surface,
              const EventLog& events, const Launcher& launcher, DesktopSettings settings,
              std::ostream& err);
  ~DesktopHost();

  /// Opens a window for each placement (stacked where they give no origin) and draws it.
  void place(const std::vector<Placement>& placements);
  /// Runs until Quit, SIGINT or SIGTERM.
  void run();
  void quit();
  /// Adds widgets to those on the desktop (a second start's `--place`) and saves them all.
  void add(const std::vector<Placement>& placements);
  /// Gives the keyboard to the first widget of `kind`, or with none the first widget.
  void focus(const std::optional<std::string>& kind);

  const std::vector<std::unique_ptr<WidgetWindow>>& windows() const { return windows_; }

 private:
  /// Opens the placement's window; `saveFirst`: saves the placements before saying so.
  void open(Placement placement, bool saveFirst = false);
  void reload(WidgetWindow& window, DrawReason reason);
  void schedule(WidgetWindow& window, const platform::widgetkit::HostTimeline& timeline);
  void documentChanged();
  void returnFreedMemory();
  bool documentIsLarge() const;
  /// The allocator's thresholds for the document's size, as it is now.
  void fitAllocatorToDocument();
  void save();
  /// Lets the widget of `window` go, as "Remove widget" does, and saves the placements;
  /// nothing where it is gone already.
  void remove(const WidgetWindow* window);
  /// Applies the settings file as the user edited it; `always` also when it reads as the host
  /// last wrote it (SIGHUP). A file that cannot be used leaves the widgets as they are.
  void settingsEdited(bool always);
  bool positionsLocked() const override { return settings_.lockPositions; }
  /// The monitors there are, but `gone`; none with an empty area.
  std::vector<GdkMonitor*> monitors(GdkMonitor* gone = nullptr) const;
  /// The monitor of that connector name or index, else the primary one (said on stderr unless
  /// `quiet`); never `gone`.
  GdkMonitor* monitorFor(const std::optional<std::string>& name, GdkMonitor* gone = nullptr,
                         bool quiet = false);
  /// How the placement names a monitor: its connector, else its index.
  std::string monitorName(GdkMonitor* monitor) const;
  struct Kept {
    GdkMonitor* monitor;
    platform::ui::Point origin;
    bool broughtBack;
  };
  /// A widget of `family` at `origin` on `monitor`, kept whole on one monitor.
  Kept keptWhole(GdkMonitor* monitor, platform::ui::Point origin,
                 platform::widgetkit::WidgetFamily family, GdkMonitor* gone = nullptr) const;
  /// Where a widget whose placement is off every monitor goes instead, in one line.
  void sayBroughtBack(const std::string& kind, const Kept& kept) const;
  /// Every widget put back on the monitors there are now, `gone` not among them.
  void monitorsChanged(GdkMonitor* gone);

  void tapped(WidgetWindow& window, const std::string& url) override;
  void moved(WidgetWindow& window) override;
  void menuRequested(WidgetWindow& window, const GdkEvent* event) override;
  void painted(WidgetWindow& window) override;
  void closed(WidgetWindow& window) override;
  const platform::ui::SystemTextMeasurer& measurer() const override { return start_.measurer(); }

  const Catalogue& catalogue_;
  PreparedStart& start_;
  GdkDisplay* display_;
  const Surface& surface_;
  const EventLog& events_;
  const Launcher& launcher_;
  DesktopSettings settings_;
  std::ostream& err_;
  HostClock clock_;
  std::optional<std::string> documentPath_;  ///< the document's file, when it has one
  bool largeDocument_ = false;               ///< as the allocator was last fitted for
  std::unique_ptr<DocumentChanges> watch_;
  std::unique_ptr<SettingsWatch> settingsWatch_;
  /// The settings file as the host last wrote it: its own save, seen by the watch, is no edit.
  std::optional<std::string> savedText_;
  std::vector<std::unique_ptr<WidgetWindow>> windows_;
  GMainLoop* loop_ = nullptr;
  gulong monitorRemoved_ = 0;
  gulong monitorAdded_ = 0;
  gulong monitorsChanged_ = 0;
  bool ready_ = false;
};

}  // namespace host::desktop
