// Watches the settings file for the user's edits while the host runs (GIO's file monitor, so
// an editor's write in place and its rename into place are both seen), a burst of events taken
// as one once it has settled.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace host::desktop {

class SettingsWatch {
 public:
  /// `edited` runs from the main loop once the file has been still for `settleMilliseconds`.
  SettingsWatch(const std::string& path, std::function<void()> edited);
  ~SettingsWatch();
  SettingsWatch(const SettingsWatch&) = delete;
  SettingsWatch& operator=(const SettingsWatch&) = delete;

  static constexpr unsigned settleMilliseconds = 100;

 private:
  GFileMonitor* monitor_ = nullptr;
  std::function<void()> edited_;
  unsigned settle_ = 0;
};

}  // namespace host::desktop
