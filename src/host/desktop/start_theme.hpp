// The theme GTK has while the desktop host starts, and the user's once the menu needs it.
#pragma once

namespace host::desktop {

/// Once GTK has opened the display, before its first window: GTK's settings made with an empty
/// theme. The widgets' windows draw every pixel themselves, and loading the user's theme (some
/// 20 ms of parsing for GTK's own) would hold up the first of them; only the menu needs it.
/// `GTK_THEME` is as the host was given it again on return, for the applications it launches
/// and for any later change of theme.
void useStartTheme();

/// Before the first menu: the theme the user's settings name, loaded now. Once only.
void useUsersTheme();

}  // namespace host::desktop
