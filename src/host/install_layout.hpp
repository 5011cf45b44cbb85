// Where the programs find each other and their translations: from the running executable's own
// path, so that a build tree and any install prefix work alike and no build path is kept.
#pragma once

#include <filesystem>
#include <optional>

namespace host {

/// The folder holding `tarnix-widgets`: the running executable's own folder, or for a host
/// installed in libexec, the bindir reached from there. None when /proc/self/exe is gone.
std::optional<std::filesystem::path> commandDirectory();

/// `tarnix-widgets` itself, the user's command: what a desktop entry runs, and the one program
/// that starts the hosts (they live beside it in a build tree, else in
/// `<libexecdir>/tarnix-widgets/`).
std::optional<std::filesystem::path> headlessExecutable();

/// The translation catalogues: `locale/` beside the command in a build tree, else the install's
/// locale folder.
std::optional<std::filesystem::path> localeDirectory();

}  // namespace host
