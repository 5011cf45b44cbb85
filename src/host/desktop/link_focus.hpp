// Keyboard use of a focused widget: Tab and Shift+Tab move between its links in reading order,
// Enter or Space opens the focused one, and the focused link is drawn with a ring. What a key
// does is pure; only the ring is drawn, with cairo.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/widget_layout.hpp"

using cairo_t = struct _cairo;

namespace host::desktop {

/// A link a key can reach: where it is drawn and what it opens.
struct FocusableLink {
  platform::ui::Rect frame;  ///< in points from the widget's top-left corner
  std::string url;
  friend bool operator==(const FocusableLink&, const FocusableLink&) = default;
};

/// The widget's links in reading order (the order they are drawn in).
std::vector<FocusableLink> focusableLinks(const platform::ui::WidgetLayout& layout);

enum class FocusKey { tab, shiftTab, activate, other };

/// Which link has the keyboard focus: one of the links by its place in reading order, or none,
/// when the widget as a whole has it.
using LinkFocus = std::optional<std::size_t>;

struct KeyOutcome {
  LinkFocus focus;                  ///< the focus after the key
  std::optional<std::string> open;  ///< the URL the key opens, if any
  bool handled = false;             ///< false: the key is not the widget's, let it pass
};

/// What `key` does with `focus` among `links`. Tab steps forward, Shift+Tab back, through the
/// links and then the widget as a whole, round again; activating opens the focused link, or
/// with none focused the widget's own URL, as a tap outside every row does.
KeyOutcome pressKey(const std::vector<FocusableLink>& links, LinkFocus focus, FocusKey key,
                    const std::optional<std::string>& widgetURL);

/// The focus once the widget is drawn anew: the link with the same URL, where there still is
/// one, else none.
LinkFocus refocus(const std::vector<FocusableLink>& before, LinkFocus focus,
                  const std::vector<FocusableLink>& after);

/// The ring drawn around a focused link, in points: it stands this far outside the link's
/// frame and is this thick.
struct FocusRingStyle {
  double outset = 3;
  double width = 2;
  double cornerRadius = 6;
};

/// Draws the ring around `link` in the appearance's accent colour, at `scale` pixels per point
/// from the context's current origin, as `drawWidget` draws: the window's draw handler calls it
/// right after.
void drawFocusRing(cairo_t* cr, const FocusableLink& link, platform::ui::ColorScheme scheme,
                   double scale, const FocusRingStyle& style = {});

}  // namespace host::desktop
