// A widget window as assistive technologies see it (through ATK, which AT-SPI reads) and as the
// keyboard uses it: an accessible frame named by the widget's display name, holding the drawn
// texts, links and status dots with their frames on the screen; Tab between links, Enter or
// Space to open one, and a ring around the focused link.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/widget_layout.hpp"

namespace host::desktop {

/// A drawing area whose accessible object lists what a `WidgetAccess` attached to it drew: the
/// widget window makes its drawing area with this in place of `gtk_drawing_area_new`.
GtkWidget* accessibleDrawingArea();
/// A toplevel window whose accessible frame reports the screen position a `WidgetAccess` on it
/// is given, where the windowing system reports none.
GtkWindow* accessibleWindow();

class WidgetAccess {
 public:
  /// Opens a URL the way a tap on the widget does.
  using OpenURL = std::function<void(const std::string& url)>;

  /// Names `window` by `displayName` (localized, from the catalogue) and takes its keys;
  /// `area` is the window's drawing area, made by `accessibleDrawingArea`. Both may go before
  /// this does.
  WidgetAccess(GtkWindow* window, GtkWidget* area, std::string displayName, OpenURL open);
  ~WidgetAccess();
  WidgetAccess(const WidgetAccess&) = delete;
  WidgetAccess& operator=(const WidgetAccess&) = delete;

  /// Shows a new layout: called each time the window lays the widget out, before it repaints.
  /// The accessible objects that stay are kept and told what changed in them (name,
  /// description, bounds); the others are removed and added, with the children-changed
  /// signals AT-SPI follows. `title` is the widget's title, the frame's description.
  void update(const platform::ui::WidgetLayout& layout, const std::string& title);

  /// Runs `take` when an assistive technology asks the widget to take the keyboard.
  void onGrabFocus(std::function<void()> take);

  /// Draws the ring around the focused link while the window has the keyboard: the draw
  /// handler calls it right after `drawWidget`, with the same context and scale.
  void drawFocus(cairo_t* cr, double scale) const;

  /// The window's top-left corner on the screen, in logical pixels, for a surface whose
  /// windowing system does not tell it; none: as the windowing system says.
  void setScreenCorner(std::optional<platform::ui::Point> corner);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace host::desktop
