// Where the programs find each other and their translations: from the running executable's own
// path, so that a build tree and any install prefix work alike and no build path is kept.
#pragma once

#include <filesystem>
#include <optional>

namespace host {

/// The folder holding `tarnix-widgets`: the running executable's own folder, or for the desktop
/// host installed in libexec, the bindir reached from there. None when /proc/self/exe is gone.
std::optional<std::filesystem::path> commandDirectory();

/// `tarnix-widgets-desktop`: beside `tarnix-widgets` in a build tree, else in
/// `<libexecdir>/tarnix-widgets/`.
std::optional<std::filesystem::path> desktopExecutable();

/// `tarnix-widgets` itself, the command a desktop entry runs.
std::optional<std::filesystem::path> headlessExecutable();

/// The translation catalogues: `locale/` beside the command in a build tree, else the install's
/// locale folder.
std::optional<std::filesystem::path> localeDirectory();

}  // namespace host
