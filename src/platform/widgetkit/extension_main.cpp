// The extension entry routine: keeps the arguments, then runs the module's entry.
#include "platform/widgetkit/extension_main.hpp"

namespace platform::widgetkit {

namespace {
std::vector<std::string>& arguments() {
  static std::vector<std::string> value;
  return value;
}
}  // namespace

const std::vector<std::string>& extensionArguments() {
  return arguments();
}

int NSExtensionMain(int argc, char** argv) {
  arguments().assign(argv, argv + argc);
  return extension_module_main();
}

}  // namespace platform::widgetkit
