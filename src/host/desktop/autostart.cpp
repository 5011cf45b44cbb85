// The autostart entry, written atomically like the settings file.
#include "host/desktop/autostart.hpp"

#include <glib.h>

#include <filesystem>

namespace host::desktop {

// Wraps the argument in double quotes, backslash-escapes ", `, $ and \, and doubles %; a second
// pass then doubles every backslash. For example, a"b becomes "a\"b" and then "a\\"b". Any byte
// below 0x20 or 0x7f yields no value.
std::optional<std::string> execArgument(std::string_view argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return std::nullopt;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    // A lone % would start a field code (`%u` is replaced by the URLs the entry is launched with).
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // The key file reads a string value with its own backslash escapes, so each backslash from the
  // first pass must reach the entry doubled.
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string autostartPath() {
  return std::string(g_get_user_config_dir()) + "/autostart/tarnix-widgets-desktop.desktop";
}

platform::foundation::Result<std::string, std::string> autostartEntry(
    const std::string& command, const std::optional<std::string>& containers) {
  using platform::foundation::fail;
  auto exec = execArgument(command);
  // Only a control character in the command makes execArgument refuse it.
  if (!exec) return fail("the command's path cannot be written in a desktop entry: " + command);
  if (containers) {
    // At login the session starts the entry from the home folder, not from here.
    std::error_code error;
    // The error_code overload reports a failure here instead of throwing.
    const auto absolute = std::filesystem::absolute(*containers, error);
    if (error) return fail("--containers " + *containers + ": " + error.message());
    const auto argument = execArgument(absolute.string());
    if (!argument) {
      return fail(std::string(
          "--containers: a path with a newline or a control character cannot be written in a "
          "desktop entry"));
    }
    *exec += " --containers " + *argument;
  }
  // The `desktop` subcommand follows any --containers option on the Exec line.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tarnix widgets\n"
         "Comment=The Tarnix widgets on the desktop\n"
         "Exec=" +
         *exec +
         " desktop\n"
         "Icon=tarnix-widgets\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> setAutostart(bool on, const std::string& command,
                                        const std::optional<std::string>& containers) {
  const auto path = autostartPath();
  std::error_code error;
  if (!on) {
    // Removing a file that is already absent reports no error, so turning autostart off twice
    // succeeds.
    std::filesystem::remove(path, error);
    if (error) return path + ": " + error.message();
    return std::nullopt;
  }
  const auto entry = autostartEntry(command, containers);
  if (!entry) return entry.error();
  // The autostart folder may not exist yet. g_file_set_contents writes a temporary file and
  // renames it into place there.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  GError* failure = nullptr;
  if (!g_file_set_contents(path.c_str(), entry->data(), static_cast<gssize>(entry->size()),
                           &failure)) {
    // The message is copied before g_clear_error frees the GError that holds it.
    std::string message = path + ": " + failure->message;
    g_clear_error(&failure);
    return message;
  }
  return std::nullopt;
}

}  // namespace host::desktop
