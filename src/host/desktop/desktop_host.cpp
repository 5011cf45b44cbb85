// The desktop host's refresh, placements and the actions of the pointer and the menu.
#include "host/desktop/desktop_host.hpp"

#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <ostream>

#include "host/desktop/menu.hpp"
#include "platform/ui/view.hpp"

namespace host::desktop {

using platform::foundation::Date;
using platform::widgetkit::sizeOf;

DesktopHost::DesktopHost(const Catalogue& catalogue, GdkDisplay* display, const Surface& surface,
                         const EventLog& events, const Launcher& launcher, DesktopSettings settings,
                         std::ostream& err)
    : catalogue_(catalogue),
      display_(display),
      surface_(surface),
      events_(events),
      launcher_(launcher),
      settings_(std::move(settings)),
      err_(err),
      clock_(settings_.timerRate),
      loop_(g_main_loop_new(nullptr, FALSE)) {
  const auto& location = catalogue_.document().location;
  const auto document = location ? location() : std::nullopt;
  if (document && document->path()) {
    watch_ = std::make_unique<DocumentChanges>(*document->path(), [this] { documentChanged(); });
  }
  // The widgets of a monitor that goes away go to the primary one, at the same places.
  monitorRemoved_ = g_signal_connect_swapped(
      display_, "monitor-removed", G_CALLBACK(+[](DesktopHost* host, GdkMonitor* removed) {
        GdkMonitor* instead = host->monitorFor(std::nullopt);
        for (int i = 0; instead == removed && i < gdk_display_get_n_monitors(host->display_); ++i) {
          instead = gdk_display_get_monitor(host->display_, i);
        }
        if (instead == removed) return;
        for (auto& window : host->windows_) {
          if (window->monitor() != removed) continue;
          window->moveToMonitor(instead);
          host->events_.placed(window->shown().kind, window->shown().family, window->frame());
        }
      }),
      this);
}

DesktopHost::~DesktopHost() {
  g_signal_handler_disconnect(display_, monitorRemoved_);
  windows_.clear();
  watch_.reset();
  g_main_loop_unref(loop_);
}

void DesktopHost::place(const std::vector<Placement>& placements) {
  for (auto& placement : stacked(placements)) open(std::move(placement));
}

void DesktopHost::run() {
  const auto stop = +[](gpointer self) -> gboolean {
    static_cast<DesktopHost*>(self)->quit();
    return G_SOURCE_CONTINUE;
  };
  const guint interrupt = g_unix_signal_add(SIGINT, stop, this);
  const guint terminate = g_unix_signal_add(SIGTERM, stop, this);
  g_main_loop_run(loop_);
  g_source_remove(interrupt);
  g_source_remove(terminate);
}

void DesktopHost::quit() {
  g_main_loop_quit(loop_);
}

GdkMonitor* DesktopHost::monitorFor(const std::optional<std::string>& name) {
  if (name) {
    const int count = gdk_display_get_n_monitors(display_);
    const bool index = !name->empty() && std::all_of(name->begin(), name->end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
    for (int i = 0; i < count; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display_, i);
      const char* model = gdk_monitor_get_model(monitor);
      if ((index && std::to_string(i) == *name) || (model != nullptr && *name == model)) {
        return monitor;
      }
    }
    err_ << "tarnix-widgets: no monitor " << *name << ": the widget goes on the primary monitor"
         << std::endl;
  }
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display_)) return primary;
  return gdk_display_get_monitor(display_, 0);
}

void DesktopHost::open(Placement placement) {
  const auto& widget = catalogue_.widget(placement.kind);
  GdkMonitor* monitor = monitorFor(placement.monitor);
  auto window = std::make_unique<WidgetWindow>(surface_, *this, std::move(placement), monitor,
                                               platform::ui::localizedString(widget.displayName()));
  auto& opened = *window;
  windows_.push_back(std::move(window));
  events_.placed(opened.shown().kind, opened.shown().family, opened.frame());
  reload(opened, DrawReason::start);
}

void DesktopHost::reload(WidgetWindow& window, DrawReason reason) {
  const auto& widget = catalogue_.widget(window.shown().kind);
  const auto timeline = requestTimeline(widget, window.shown().family);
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
        due->host->reload(*due->window, DrawReason::reload);
        return G_SOURCE_REMOVE;
      },
      new Due{this, &window}, [](gpointer data) { delete static_cast<Due*>(data); });
}

void DesktopHost::documentChanged() {
  for (auto& window : windows_) reload(*window, DrawReason::document);
}

void DesktopHost::save() {
  std::vector<Placement> placements;
  for (const auto& window : windows_) placements.push_back(window->placement());
  if (const auto error = savePlacements(settings_.path, placements)) {
    err_ << "tarnix-widgets: cannot save the placements: " << *error << std::endl;
  }
}

void DesktopHost::tapped(WidgetWindow&, const std::string& url) {
  launcher_.open(url, display_);
}

void DesktopHost::moved(WidgetWindow& window) {
  events_.placed(window.shown().kind, window.shown().family, window.frame());
  save();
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

void DesktopHost::drawn(WidgetWindow& window, DrawReason reason) {
  events_.drawn(window.shown().kind, window.shown().family, reason);
  if (ready_) return;
  if (std::all_of(windows_.begin(), windows_.end(),
                  [](const auto& w) { return w->hasBeenDrawn(); })) {
    ready_ = true;
    events_.ready();
  }
}

void DesktopHost::menuRequested(WidgetWindow& window, const GdkEvent* event) {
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
    events_.placed(target->shown().kind, family, target->frame());
    save();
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
    open(stacked({placement}).front());
    save();
  };
  actions.remove = [this, target] { remove(target); };
  actions.quit = [this] { quit(); };
  popUpMenu(event, catalogue_, window.shown().family, std::move(actions));
}

}  // namespace host::desktop
