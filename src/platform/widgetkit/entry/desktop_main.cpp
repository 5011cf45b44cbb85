// The process entry of the desktop host: the platform binds the desktop host as the bundle
// service, then enters the extension through the extension entry routine, as the headless
// host's entry does.
#include "host/desktop/desktop.hpp"
#include "platform/widgetkit/extension_main.hpp"
#include "platform/widgetkit/widget.hpp"

int main(int argc, char** argv) {
  platform::widgetkit::setBundleService(&host::desktop::serveBundle);
  return platform::widgetkit::NSExtensionMain(argc, argv);
}
