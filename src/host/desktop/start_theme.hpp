// The theme GTK has while the desktop host starts, and the user's once the menu needs it.
#pragma once

namespace host::desktop {

/// The empty theme's name, for `GTK_THEME` while GTK makes its settings. The widgets' windows
/// draw every pixel themselves, and loading the user's theme (some 20 ms of parsing for GTK's
/// own) would hold up the first of them; only the menu needs it.
const char* startThemeName();

/// Once GTK has opened the display, before its first window, with `GTK_THEME` naming the start
/// theme: GTK's settings made with it.
void useStartTheme();

/// Before the first menu, with `GTK_THEME` as the host was given it again: the theme the
/// user's settings name, loaded now. Once only.
void useUsersTheme();

}  // namespace host::desktop
