// The platform's extension entry routine. The process enters here; it keeps the process's
// arguments for the host's services and runs the extension module's exported entry.
#pragma once

#include <string>
#include <vector>

/// The extension module's entry routine, exported by the module (its `main`).
extern "C" int extension_module_main();

namespace platform::widgetkit {

int NSExtensionMain(int argc, char** argv);

/// The arguments the process was started with, for the host's bundle service.
const std::vector<std::string>& extensionArguments();

}  // namespace platform::widgetkit
