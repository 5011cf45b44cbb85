// The XDG autostart entry that starts the desktop host with the user's session.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/result.hpp"

namespace host::desktop {

/// `${XDG_CONFIG_HOME:-$HOME/.config}/autostart/tarnix-widgets-desktop.desktop`.
std::string autostartPath();

/// One argument of a desktop entry's `Exec` key, as it is written in the entry: quoted, with the
/// characters the format reserves escaped, `%` doubled, then escaped again as a string value of
/// the key file. None when the entry cannot hold it (a newline or another control character).
std::optional<std::string> execArgument(std::string_view argument);

/// The entry's text, which runs `command desktop` (with the group-containers root, made
/// absolute, when one is given); the error says which path it cannot hold.
platform::foundation::Result<std::string, std::string> autostartEntry(
    const std::string& command, const std::optional<std::string>& containers);

/// Writes the entry, which runs `command desktop` (with the group-containers root, made
/// absolute, when one is given), or removes it; the error says why that failed.
std::optional<std::string> setAutostart(bool on, const std::string& command,
                                        const std::optional<std::string>& containers);

}  // namespace host::desktop
