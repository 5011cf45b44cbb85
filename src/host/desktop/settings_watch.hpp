// Watches the settings file for the user's edits while the host runs (the inotify watch the
// document has too, so an editor's write in place, its rename into place and a folder made or
// removed on the way are all seen, and no file monitor of GIO's is set up at start), a burst of
// events taken as one once it has settled.
#pragma once

#include <functional>
#include <string>

#include "host/document_watch.hpp"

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
  void noteEvent();

  DocumentWatch watch_;
  std::function<void()> edited_;
  unsigned source_ = 0;
  unsigned settle_ = 0;
};

}  // namespace host::desktop
