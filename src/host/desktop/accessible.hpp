// What assistive technologies see of a widget window: the window is a frame named by the
// widget's display name, described by its title; inside it, what the widget draws, as ATK
// objects that AT-SPI reads: each text a label, each link a link that opens its URL as a tap
// does, each status dot a label in words, each with its frame on the screen as extents.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <optional>

namespace host::desktop {

class WidgetWindow;

/// A drawing area whose accessible object lists what `owner` draws.
GtkWidget* newWidgetArea(WidgetWindow& owner);

/// Rebuilds the accessible objects from the window's layout, names the window, and tells the
/// accessibility layer what changed.
void widgetAreaChanged(GtkWidget* area);

/// Tells the accessibility layer which link has the keyboard now (by its place among the
/// links), if any.
void widgetAreaFocusChanged(GtkWidget* area, const std::optional<std::size_t>& link);

}  // namespace host::desktop
