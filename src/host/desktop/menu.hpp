// The right-click menu of a widget: its three sizes, "Add widget" with the catalogue's
// widgets, "Remove widget", "Lock positions" and "Quit".
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "host/catalogue.hpp"

namespace host::desktop {

struct MenuActions {
  std::function<void(platform::widgetkit::WidgetFamily)> resize;
  std::function<void(const platform::widgetkit::WidgetConfiguration&)> add;
  std::function<void()> remove;
  std::function<void()> quit;
  std::function<void(bool)> lockPositions;
};

/// Pops the menu up at the pointer of `event`; it destroys itself once it is closed, and runs
/// the chosen action after that, from the main loop.
void popUpMenu(const GdkEvent* event, const Catalogue& catalogue,
               platform::widgetkit::WidgetFamily current, bool positionsLocked,
               MenuActions actions);

}  // namespace host::desktop
