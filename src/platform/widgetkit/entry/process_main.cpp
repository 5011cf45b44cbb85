// The process entry of the widget extension on Linux. The platform binds its widget host (the
// headless host behind `tarnix-widgets`) as the bundle service, then enters the extension
// through the extension entry routine, as the platform's own loader does.
#include "host/host.hpp"
#include "platform/widgetkit/extension_main.hpp"
#include "platform/widgetkit/widget.hpp"

int main(int argc, char** argv) {
  platform::widgetkit::setBundleService(&host::serveBundle);
  return platform::widgetkit::NSExtensionMain(argc, argv);
}
