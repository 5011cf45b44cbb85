// The autostart entry, written atomically like the settings file.
#include "host/desktop/autostart.hpp"

#include <glib.h>

#include <filesystem>

namespace host::desktop {

namespace {

// An argument of a desktop entry's Exec key: quoted, with the characters the format reserves
// escaped, then escaped again as a string value of the key file.
std::string execArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

std::string autostartPath() {
  return std::string(g_get_user_config_dir()) + "/autostart/tarnix-widgets-desktop.desktop";
}

std::optional<std::string> setAutostart(bool on, const std::string& command,
                                        const std::optional<std::string>& containers) {
  const auto path = autostartPath();
  std::error_code error;
  if (!on) {
    std::filesystem::remove(path, error);
    if (error) return path + ": " + error.message();
    return std::nullopt;
  }
  std::string exec = execArgument(command);
  if (containers) exec += " --containers " + execArgument(*containers);
  exec += " desktop";
  const std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Tarnix widgets\n"
      "Comment=The Tarnix widgets on the desktop\n"
      "Exec=" +
      exec +
      "\n"
      "Icon=tarnix-widgets\n"
      "Terminal=false\n"
      "NoDisplay=true\n"
      "X-GNOME-Autostart-enabled=true\n";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  GError* failure = nullptr;
  if (!g_file_set_contents(path.c_str(), entry.data(), static_cast<gssize>(entry.size()),
                           &failure)) {
    std::string message = path + ": " + failure->message;
    g_clear_error(&failure);
    return message;
  }
  return std::nullopt;
}

}  // namespace host::desktop
