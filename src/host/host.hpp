// The headless widget host behind `tarnix-widgets`: the platform's bundle service on Linux.
// It reaches the extension only through the bundle it is handed, its widgets' configurations,
// their providers and their content functions.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/widgetkit/widget.hpp"

namespace host {

/// The bundle service: serves the command the process was started with, then ends the process
/// with the command's exit status (0 success, 1 a negative answer, 2 a usage error).
void serveBundle(const platform::widgetkit::HostBundle& bundle);

/// Serves one command line (`arguments` without the program name) and answers its exit status.
int run(const platform::widgetkit::HostBundle& bundle, const std::vector<std::string>& arguments,
        std::ostream& out, std::ostream& err);

/// The command line the process was started with, without the program's name.
std::vector<std::string> commandArguments();

/// The user's locale, with numbers kept in the C locale, and the host's translations.
void setUpLocalization();

}  // namespace host
