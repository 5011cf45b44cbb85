// The desktop host behind `tarnix-widgets desktop`: the second bundle service, in its own
// executable so that the headless commands never load GTK.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/widgetkit/widget.hpp"

namespace host::desktop {

/// The bundle service of the desktop host: serves its command line, then ends the process with
/// its exit status (0 success, 2 a usage error or no display).
void serveBundle(const platform::widgetkit::HostBundle& bundle);

int run(const platform::widgetkit::HostBundle& bundle, const std::vector<std::string>& arguments,
        std::ostream& out, std::ostream& err);

}  // namespace host::desktop
