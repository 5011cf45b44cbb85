// The install layout, as relative paths between the install folders (or an absolute folder where
// the build was configured with one), resolved against the running executable.
#include "host/install_layout.hpp"

#include <system_error>

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCommand = "tarnix-widgets";

std::optional<fs::path> ownDirectory() {
  std::error_code error;
  const auto exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return exe.parent_path();
}

bool present(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// `to` as the build configured it: absolute as it stands, else relative to `from`.
fs::path resolve(const fs::path& from, const char* to) {
  return (from / to).lexically_normal();
}

}  // namespace

std::optional<fs::path> commandDirectory() {
  const auto own = ownDirectory();
  if (!own) return std::nullopt;
  if (present(*own / kCommand)) return own;
  return resolve(*own, TARNIX_LIBEXEC_TO_BINDIR);
}

std::optional<fs::path> headlessExecutable() {
  const auto commands = commandDirectory();
  if (!commands) return std::nullopt;
  return *commands / kCommand;
}

std::optional<fs::path> localeDirectory() {
  const auto commands = commandDirectory();
  if (!commands) return std::nullopt;
  std::error_code error;
  if (fs::is_directory(*commands / "locale", error)) return *commands / "locale";
  return resolve(*commands, TARNIX_BINDIR_TO_LOCALEDIR);
}

}  // namespace host
