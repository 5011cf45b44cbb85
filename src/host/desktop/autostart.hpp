// The XDG autostart entry that starts the desktop host with the user's session.
#pragma once

#include <optional>
#include <string>

namespace host::desktop {

/// `${XDG_CONFIG_HOME:-$HOME/.config}/autostart/tarnix-widgets-desktop.desktop`.
std::string autostartPath();

/// Writes the entry, which runs `command desktop` (with the group-containers root when one is
/// given), or removes it; the error says why that failed.
std::optional<std::string> setAutostart(bool on, const std::string& command,
                                        const std::optional<std::string>& containers);

}  // namespace host::desktop
