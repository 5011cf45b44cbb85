// The settings file's monitor and its settling timer.
#include "host/desktop/settings_watch.hpp"

namespace host::desktop {

SettingsWatch::SettingsWatch(const std::string& path, std::function<void()> edited)
    : edited_(std::move(edited)) {
  GFile* file = g_file_new_for_path(path.c_str());
  monitor_ = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  g_object_unref(file);
  if (monitor_ == nullptr) return;
  g_signal_connect(
      monitor_, "changed",
      G_CALLBACK(+[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self) {
        auto* watch = static_cast<SettingsWatch*>(self);
        switch (event) {
          case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
          case G_FILE_MONITOR_EVENT_CREATED:
          case G_FILE_MONITOR_EVENT_MOVED_IN:
          case G_FILE_MONITOR_EVENT_RENAMED:
          case G_FILE_MONITOR_EVENT_CHANGED:
          case G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED:
            break;
          default:
            return;
        }
        if (watch->settle_ != 0) g_source_remove(watch->settle_);
        watch->settle_ = g_timeout_add(
            settleMilliseconds,
            [](gpointer data) -> gboolean {
              auto* settled = static_cast<SettingsWatch*>(data);
              settled->settle_ = 0;
              settled->edited_();
              return G_SOURCE_REMOVE;
            },
            watch);
      }),
      this);
}

SettingsWatch::~SettingsWatch() {
  if (settle_ != 0) g_source_remove(settle_);
  if (monitor_ != nullptr) {
    g_signal_handlers_disconnect_by_data(monitor_, this);
    g_file_monitor_cancel(monitor_);
    g_object_unref(monitor_);
  }
}

}  // namespace host::desktop
