// The desktop host's refresh, placements and the actions of the pointer and the menu.
#include "host/desktop/desktop_host.hpp"

#include <glib-unix.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <ostream>

#include "host/desktop/menu.hpp"
#include "host/desktop/start_theme.hpp"
#include "platform/ui/view.hpp"

namespace host::desktop {

using platform::foundation::Date;
using platform::widgetkit::sizeOf;

namespace {

std::optional<std::string> documentFile(const Catalogue& catalogue) {
  const auto& location = catalogue.document().location;
  const auto document = location ? location() : std::nullopt;
  if (document && document->path()) return *document->path();
  return std::nullopt;
}

}  // namespace

std::unique_ptr<DocumentChanges> watchDocument(const Catalogue& catalogue) {
  const auto path = documentFile(catalogue);
  return path ? std::make_unique<DocumentChanges>(*path) : nullptr;
}

DesktopHost::DesktopHost(const Catalogue& catalogue,
                         std::unique_ptr<DocumentChanges> documentChanges, PreparedStart& start,
                         GdkDisplay* display, const Surface& surface, const EventLog& events,
                         const Launcher& launcher, DesktopSettings settings, std::ostream& err)
    : catalogue_(catalogue),
      start_(start),
      display_(display),
      surface_(surface),
      events_(events),
      launcher_(launcher),
      settings_(std::move(settings)),
      err_(err),
      clock_(settings_.timerRate),
      loop_(g_main_loop_new(nullptr, FALSE)) {
  documentPath_ = documentFile(catalogue_);
  fitAllocatorToDocument();
  watch_ = std::move(documentChanges);
  if (watch_) watch_->connect([this] { documentChanged(); });
  settingsWatch_ =
      std::make_unique<SettingsWatch>(settings_.path, [this] { settingsEdited(false); });
  // The widgets of a monitor that goes away go to the primary one, and back to their own once
  // it returns; a monitor made smaller keeps them whole.
  monitorRemoved_ = g_signal_connect_swapped(
      display_, "monitor-removed",
      G_CALLBACK(+[](DesktopHost* host, GdkMonitor* removed) { host->monitorsChanged(removed); }),
      this);
  monitorAdded_ = g_signal_connect_swapped(
      display_, "monitor-added",
      G_CALLBACK(+[](DesktopHost* host, GdkMonitor*) { host->monitorsChanged(nullptr); }), this);
  monitorsChanged_ = g_signal_connect_swapped(
      gdk_display_get_default_screen(display_), "monitors-changed",
      G_CALLBACK(+[](DesktopHost* host) { host->monitorsChanged(nullptr); }), this);
}

DesktopHost::~DesktopHost() {
  g_signal_handler_disconnect(display_, monitorRemoved_);
  g_signal_handler_disconnect(display_, monitorAdded_);
  g_signal_handler_disconnect(gdk_display_get_default_screen(display_), monitorsChanged_);
  windows_.clear();
  watch_.reset();
  settingsWatch_.reset();
  g_main_loop_unref(loop_);
}

void DesktopHost::place(const std::vector<Placement>& placements) {
  for (auto& placement : stacked(placements)) open(std::move(placement));
}

void DesktopHost::add(const std::vector<Placement>& placements) {
  place(placements);
  save();
}

void DesktopHost::focus(const std::optional<std::string>& kind) {
  for (auto& window : windows_) {
    if (!kind || window->shown().kind == *kind) return window->takeKeyboard();
  }
}

void DesktopHost::run() {
  const auto stop = +[](gpointer self) -> gboolean {
    static_cast<DesktopHost*>(self)->quit();
    return G_SOURCE_CONTINUE;
  };
  const guint interrupt = g_unix_signal_add(SIGINT, stop, this);
  const guint terminate = g_unix_signal_add(SIGTERM, stop, this);
  // The usual way to tell a daemon its configuration changed.
  const guint hangUp = g_unix_signal_add(
      SIGHUP,
      [](gpointer self) -> gboolean {
        static_cast<DesktopHost*>(self)->settingsEdited(true);
        return G_SOURCE_CONTINUE;
      },
      this);
  g_main_loop_run(loop_);
  g_source_remove(interrupt);
  g_source_remove(terminate);
  g_source_remove(hangUp);
}

void DesktopHost::quit() {
  g_main_loop_quit(loop_);
}

std::vector<GdkMonitor*> DesktopHost::monitors(GdkMonitor* gone) const {
  std::vector<GdkMonitor*> all;
  for (int i = 0; i < gdk_display_get_n_monitors(display_); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display_, i);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    if (monitor != gone && area.width > 0 && area.height > 0) all.push_back(monitor);
  }
  return all;
}

std::string DesktopHost::monitorName(GdkMonitor* monitor) const {
  for (int i = 0; i < gdk_display_get_n_monitors(display_); ++i) {
    if (gdk_display_get_monitor(display_, i) != monitor) continue;
    // The connector (DP-1, HEADLESS-2) is what both X11 and Wayland report and what stays when
    // monitors are added or removed; GDK has it only through the screen's index.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gchar* plug = gdk_screen_get_monitor_plug_name(gdk_display_get_default_screen(display_), i);
    G_GNUC_END_IGNORE_DEPRECATIONS
    std::string name = plug != nullptr ? plug : std::to_string(i);
    g_free(plug);
    return name;
  }
  return "0";
}

GdkMonitor* DesktopHost::monitorFor(const std::optional<std::string>& name, GdkMonitor* gone,
                                    bool quiet) {
  const auto there = monitors(gone);
  if (name) {
    const bool index =
        !name->empty() && name->size() < 4 &&
        std::all_of(name->begin(), name->end(), [](char c) { return c >= '0' && c <= '9'; });
    for (GdkMonitor* monitor : there) {
      if (monitorName(monitor) == *name) return monitor;
    }
    if (index) {
      const int i = std::stoi(*name);
      if (i < gdk_display_get_n_monitors(display_)) {
        GdkMonitor* monitor = gdk_display_get_monitor(display_, i);
        if (std::find(there.begin(), there.end(), monitor) != there.end()) return monitor;
      }
    }
    // The model, where a monitor has no connector name: what older settings files hold.
    for (GdkMonitor* monitor : there) {
      const char* model = gdk_monitor_get_model(monitor);
      if (model != nullptr && *name == model) return monitor;
    }
    if (!quiet) {
      err_ << "tarnix-widgets: no monitor " << *name << ": the widget goes on the primary monitor"
           << std::endl;
    }
  }
  GdkMonitor* primary = gdk_display_get_primary_monitor(display_);
  if (primary != nullptr && std::find(there.begin(), there.end(), primary) != there.end()) {
    return primary;
  }
  return there.empty() ? nullptr : there.front();
}

DesktopHost::Kept DesktopHost::keptWhole(GdkMonitor* monitor, platform::ui::Point origin,
                                         platform::widgetkit::WidgetFamily family,
                                         GdkMonitor* gone) const {
  const auto there = monitors(gone);
  std::vector<platform::ui::Rect> areas;
  std::size_t from = 0;
  for (std::size_t i = 0; i < there.size(); ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(there[i], &area);
    areas.push_back({static_cast<double>(area.x), static_cast<double>(area.y),
                     static_cast<double>(area.width), static_cast<double>(area.height)});
    if (there[i] == monitor) from = i;
  }
  if (there.empty()) return {monitor, origin, false};
  const auto kept = host::desktop::keptWhole(areas, from, origin, sizeOf(family));
  return {there[kept.monitor], kept.origin, kept.broughtBack};
}

void DesktopHost::sayBroughtBack(const std::string& kind, const Kept& kept) const {
  if (!kept.broughtBack) return;
  err_ << "tarnix-widgets: " << kind << " was off every monitor: brought back to " << kept.origin.x
       << "," << kept.origin.y << " on monitor " << monitorName(kept.monitor) << std::endl;
}

void DesktopHost::monitorsChanged(GdkMonitor* gone) {
  for (auto& window : windows_) {
    const auto& placement = window->placement();
    GdkMonitor* own = monitorFor(placement.monitor, gone, true);
    if (own == nullptr) continue;
    const auto kept = keptWhole(own, *placement.origin, placement.family, gone);
    if (kept.monitor == window->monitor() && kept.origin.x == placement.origin->x &&
        kept.origin.y == placement.origin->y) {
      continue;
    }
    sayBroughtBack(placement.kind, kept);
    // The placement keeps naming its own monitor, so that the widget goes back to it when it
    // returns.
    window->moveTo(kept.monitor, kept.origin, placement.monitor);
    events_.placed(window->shown().kind, window->shown().family, window->frame());
  }
}

void DesktopHost::open(Placement placement, bool saveFirst) {
  const auto& widget = catalogue_.widget(placement.kind);
  GdkMonitor* monitor = monitorFor(placement.monitor);
  if (monitor != nullptr) {
    const auto kept = keptWhole(monitor, *placement.origin, placement.family);
    sayBroughtBack(placement.kind, kept);
    if (kept.monitor != monitor) placement.monitor = monitorName(kept.monitor);
    monitor = kept.monitor;
    placement.origin = kept.origin;
  }
  auto window = std::make_unique<WidgetWindow>(surface_, *this, std::move(placement), monitor,
                                               platform::ui::localizedString(widget.displayName()));
  auto& opened = *window;
  windows_.push_back(std::move(window));
  // Saved before it is said, so that whoever reads the event finds the file written.
  if (saveFirst) save();
  events_.placed(opened.shown().kind, opened.shown().family, opened.frame());
  reload(opened, DrawReason::start);
}

void DesktopHost::reload(WidgetWindow& window, DrawReason reason) {
  const auto& widget = catalogue_.widget(window.shown().kind);
  auto prepared = reason == DrawReason::start
                      ? start_.take(window.shown().kind, window.shown().family)
                      : std::nullopt;
  const auto timeline =
      prepared ? std::move(*prepared) : requestTimeline(widget, window.shown().family);
  window.showEntry(currentEntry(timeline, clock_.now()), reason);
  schedule(window, timeline);
}

// One timer a window, at the first date on which what it shows may change: its next entry's
// date or its reload date. Nothing runs between those.
void DesktopHost::schedule(WidgetWindow& window,
                           const platform::widgetkit::HostTimeline& timeline) {
  if (window.reloadTimer != 0) g_source_remove(window.reloadTimer);
  window.reloadTimer = 0;
  const Date now = clock_.now();
  std::optional<Date> next = nextReloadDate(timeline, now);
  for (const auto& entry : timeline.entries) {
    if (entry.date > now && (!next || entry.date < *next)) next = entry.date;
  }
  if (!next) return;
  struct Due {
    DesktopHost* host;
    WidgetWindow* window;
  };
  window.reloadTimer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, clock_.millisecondsUntil(*next),
      [](gpointer data) -> gboolean {
        auto* due = static_cast<Due*>(data);
        due->window->reloadTimer = 0;
        due->host->fitAllocatorToDocument();
        due->host->reload(*due->window, DrawReason::reload);
        due->host->returnFreedMemory();
        return G_SOURCE_REMOVE;
      },
      new Due{this, &window}, [](gpointer data) { delete static_cast<Due*>(data); });
}

void DesktopHost::documentChanged() {
  // What the worker read at the start may be older than this change.
  start_.discard();
  fitAllocatorToDocument();
  for (auto& window : windows_) reload(*window, DrawReason::document);
  returnFreedMemory();
}

bool DesktopHost::documentIsLarge() const {
  constexpr off_t smallDocument = 1 << 20;
  struct stat status {};
  return documentPath_ && ::stat(documentPath_->c_str(), &status) == 0 &&
         status.st_size > smallDocument;
}

// A round of a large document reads and decodes it once per widget: tens of megabytes taken and
// freed again. glibc's own thresholds follow the largest single block freed (at most 32 MiB)
// and give the heap's top back past twice that, so each such round handed its pages back and the
// next took them anew, page by page: at 16 MB, ten times the round's own work. While the
// document is large the allocator keeps what it frees (the next round needs it again); once it
// is small, its usual thresholds come back.
void DesktopHost::fitAllocatorToDocument() {
  const bool large = documentIsLarge();
  if (large == largeDocument_) return;
  largeDocument_ = large;
  constexpr int usual = 128 * 1024;
  mallopt(M_MMAP_THRESHOLD, large ? 32 << 20 : usual);
  mallopt(M_TRIM_THRESHOLD, large ? 1 << 30 : usual);
}

// A round that replaced a large document by a small one freed the large one's texts and the
// buffers its reading took, but the allocator keeps freed pages for the next allocation, and a
// host that runs for weeks would hold the largest document's memory for good.
void DesktopHost::returnFreedMemory() {
  constexpr std::size_t much = 4 << 20;
  // As fitted before the round began.
  if (!largeDocument_ && mallinfo2().fordblks > much) malloc_trim(0);
}

void DesktopHost::save() {
  std::vector<Placement> placements;
  for (const auto& window : windows_) placements.push_back(window->placement());
  savedText_ = settingsText(placements, settings_.lockPositions);
  if (const auto error = savePlacements(settings_.path, placements, settings_.lockPositions)) {
    err_ << "tarnix-widgets: cannot save the placements: " << *error << std::endl;
  }
}

void DesktopHost::settingsEdited(bool always) {
  const auto read = readSettingsFile(settings_.path);
  if (!always && read.text && read.text == savedText_) return;
  // A drag under way is the user's latest word: its end saves over the edit.
  if (std::any_of(windows_.begin(), windows_.end(), [](const auto& w) { return w->dragging(); })) {
    return;
  }
  const auto refuse = [this](const std::string& why) {
    err_ << "tarnix-widgets: not applying the edited settings: " << why << std::endl;
  };
  if (read.error) return refuse(settings_.path + ": " + *read.error);
  if (!read.text) return;  // removed: what is on the desktop stays, and is saved at the next change
  auto loaded = parsePlacements(*read.text, settings_.path, catalogue_);
  if (loaded.error) return refuse(*loaded.error);
  if (!loaded.dropped.empty()) return refuse(loaded.dropped.front());
  if (loaded.placements.empty()) return refuse(settings_.path + ": no widgets in it");
  settings_.lockPositions = loaded.lockPositions;
  savedText_ = read.text;
  std::vector<Placement> current;
  for (const auto& window : windows_) current.push_back(window->placement());
  const auto same = [](const Placement& a, const Placement& b) {
    return a.kind == b.kind && a.family == b.family && a.monitor == b.monitor &&
           a.origin.has_value() == b.origin.has_value() &&
           (!a.origin || (a.origin->x == b.origin->x && a.origin->y == b.origin->y));
  };
  if (std::equal(current.begin(), current.end(), loaded.placements.begin(), loaded.placements.end(),
                 same)) {
    return;
  }
  windows_.clear();
  place(loaded.placements);
}

void DesktopHost::tapped(WidgetWindow&, const std::string& url) {
  launcher_.open(url, display_);
}

// A drag ends: the widget stays whole on the monitor it was dropped on, which its placement
// now names.
void DesktopHost::moved(WidgetWindow& window) {
  const auto& placement = window.placement();
  const auto kept = keptWhole(window.monitor(), *placement.origin, placement.family);
  if (kept.monitor != window.monitor()) {
    window.moveTo(kept.monitor, kept.origin, monitorName(kept.monitor));
  } else if (kept.origin.x != placement.origin->x || kept.origin.y != placement.origin->y) {
    window.moveTo(kept.monitor, kept.origin, placement.monitor);
  }
  // Saved before it is said, so that whoever reads the event finds the file written.
  save();
  events_.placed(window.shown().kind, window.shown().family, window.frame());
}

void DesktopHost::closed(WidgetWindow& window) {
  remove(&window);
}

void DesktopHost::remove(const WidgetWindow* target) {
  if (std::erase_if(windows_, [target](const auto& w) { return w.get() == target; }) == 0) return;
  save();
  // Nothing is left to show or to right-click: the host ends.
  if (windows_.empty()) quit();
}

// The windows one change repaints paint in the same turn of the main loop, each on its own
// frame clock. Once the last of them has painted, one round trip makes sure the display has
// all their pixels; then each repainted window is reported, and only those.
void DesktopHost::painted(WidgetWindow&) {
  if (std::any_of(windows_.begin(), windows_.end(),
                  [](const auto& w) { return w->awaitsPaint(); })) {
    return;
  }
  gdk_display_sync(display_);
  const Date onScreen = clock_.now();
  for (auto& window : windows_) {
    if (const auto reason = window->takePainted()) {
      events_.drawn(window->shown().kind, window->shown().family, *reason, onScreen);
    }
  }
  if (ready_) return;
  if (std::all_of(windows_.begin(), windows_.end(),
                  [](const auto& w) { return w->hasBeenDrawn(); })) {
    ready_ = true;
    events_.ready();
    // Once what the widgets show has been said, and the main loop is idle: the start's reads
    // were made on the worker, in an allocator arena of its own that no later round uses, so
    // what they freed goes back to the system.
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer) -> gboolean {
          malloc_trim(0);
          return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
  }
}

void DesktopHost::menuRequested(WidgetWindow& window, const GdkEvent* event) {
  // The menu is the one thing GTK's theme draws here: the user's theme is loaded for it.
  useUsersTheme();
  WidgetWindow* target = &window;
  auto alive = [this, target] {
    return std::any_of(windows_.begin(), windows_.end(),
                       [target](const auto& w) { return w.get() == target; });
  };
  MenuActions actions;
  actions.resize = [this, target, alive](platform::widgetkit::WidgetFamily family) {
    if (!alive()) return;
    const auto& widget = catalogue_.widget(target->shown().kind);
    const auto timeline = requestTimeline(widget, family);
    target->changeFamily(family, currentEntry(timeline, clock_.now()));
    schedule(*target, timeline);
    // A larger family may reach past the monitor's edge.
    const auto kept = keptWhole(target->monitor(), *target->placement().origin, family);
    target->moveTo(kept.monitor, kept.origin, target->placement().monitor);
    save();
    events_.placed(target->shown().kind, family, target->frame());
  };
  actions.add = [this, target, alive](const platform::widgetkit::WidgetConfiguration& widget) {
    Placement placement{widget.kind(), platform::widgetkit::WidgetFamily::systemMedium,
                        std::nullopt, std::nullopt};
    if (alive()) {
      // To the right of the widget it was added from, past the widgets already there.
      const auto& beside = target->placement();
      platform::ui::Point origin{beside.origin->x + sizeOf(beside.family).width + stackGap,
                                 beside.origin->y};
      const auto size = sizeOf(placement.family);
      for (bool moved = true; moved;) {
        moved = false;
        for (const auto& placed : windows_) {
          const auto& other = placed->placement();
          const auto otherSize = sizeOf(other.family);
          if (other.monitor == beside.monitor && origin.x < other.origin->x + otherSize.width &&
              other.origin->x < origin.x + size.width &&
              origin.y < other.origin->y + otherSize.height &&
              other.origin->y < origin.y + size.height) {
            origin.x = other.origin->x + otherSize.width + stackGap;
            moved = true;
          }
        }
      }
      placement.origin = origin;
      placement.monitor = beside.monitor;
    }
    open(stacked({placement}).front(), true);
  };
  actions.remove = [this, target] { remove(target); };
  actions.quit = [this] { quit(); };
  actions.lockPositions = [this](bool locked) {
    settings_.lockPositions = locked;
    save();
  };
  popUpMenu(event, catalogue_, window.shown().family, settings_.lockPositions, std::move(actions));
}

}  // namespace host::desktop
