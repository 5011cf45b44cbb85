// The settings file's watch in the main loop, and its settling timer.
#include "host/desktop/settings_watch.hpp"

#include <glib-unix.h>
#include <glib.h>

namespace host::desktop {

SettingsWatch::SettingsWatch(const std::string& path, std::function<void()> edited)
    : watch_(path), edited_(std::move(edited)) {
  // Without a descriptor no source is added and source_ stays 0, so edited never runs.
  if (watch_.fd() < 0) return;
  source_ = g_unix_fd_add(
      watch_.fd(), G_IO_IN,
      [](int, GIOCondition, gpointer self) -> gboolean {
        auto* watch = static_cast<SettingsWatch*>(self);
        // Only a read that reports events restarts the settling timer.
        if (watch->watch_.readEvents()) watch->noteEvent();
        return G_SOURCE_CONTINUE;
      },
      this);
}

SettingsWatch::~SettingsWatch() {
  // Both sources hold this as their data, so both must be gone before the object is.
  if (settle_ != 0) g_source_remove(settle_);
  if (source_ != 0) g_source_remove(source_);
}

void SettingsWatch::noteEvent() {
  // Each event replaces the pending timer, so a burst yields one call of edited,
  // settleMilliseconds after its last event.
  if (settle_ != 0) g_source_remove(settle_);
  settle_ = g_timeout_add(
      settleMilliseconds,
      [](gpointer self) -> gboolean {
        auto* watch = static_cast<SettingsWatch*>(self);
        // Cleared first, since returning G_SOURCE_REMOVE ends this source and the destructor must
        // not remove it again.
        watch->settle_ = 0;
        watch->edited_();
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace host::desktop
