// Hands a tapped widget URL to the Tarnix application, as the platform hands widget URLs to the
// application that owns the widgets: through GIO, never through a shell.
#pragma once

#include <gtk/gtk.h>

#include <iosfwd>
#include <string>

#include "host/desktop/events.hpp"

namespace host::desktop {

class Launcher {
 public:
  /// `desktopId` names the application's desktop entry (the build's TARNIX_APP_DESKTOP_ID).
  Launcher(std::string desktopId, const EventLog& events, std::ostream& err)
      : desktopId_(std::move(desktopId)), events_(events), err_(err) {}

  /// Launches the application's entry with the URL as its argument; with no such entry, a
  /// `tarnix:` URL goes to the desktop's handler of its scheme and any other is refused.
  void open(const std::string& url, GdkDisplay* display) const;

 private:
  void refuse(const std::string& url, const std::string& reason) const;

  std::string desktopId_;
  const EventLog& events_;
  std::ostream& err_;
};

}  // namespace host::desktop
