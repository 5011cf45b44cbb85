// The theme GTK has while the desktop host starts, and the user's once the widgets are shown.
#pragma once

namespace host::desktop {

/// Before GTK makes its first window: an empty theme for now. The widgets' windows draw every
/// pixel themselves, and loading the user's theme (some 20 ms of parsing for GTK's own) would
/// hold up the first of them; only the menu needs it.
void useStartTheme();

/// Once the widgets are on the screen: the theme the user's settings name, loaded now, and
/// `GTK_THEME` as the host was given it, for the applications it launches.
void useUsersTheme();

}  // namespace host::desktop
