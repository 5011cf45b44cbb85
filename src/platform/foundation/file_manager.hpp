// The file manager's application-group containers: where a group of processes keeps the files
// it shares. On Linux a group's container is the directory `<root>/<group identifier>/`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/url.hpp"

namespace platform::foundation {

/// Answers the container directory of an application group. An interface, so a caller can be
/// handed one that answers no container or a scratch directory.
class FileManager {
 public:
  virtual ~FileManager() = default;

  /// The URL of the group's container directory (a file URL ending in `/`), or none when the
  /// group has no container here. The directory itself need not exist: a read inside it then
  /// fails like any read of a missing file.
  virtual std::optional<URL> containerURLForSecurityApplicationGroupIdentifier(
      std::string_view groupIdentifier) const = 0;

  /// The process's default file manager. Its root is the one the host set with
  /// `setDefaultContainersRoot`, else `${XDG_DATA_HOME:-$HOME/.local/share}/group-containers`,
  /// read from the environment at each lookup (an empty or relative `XDG_DATA_HOME` is passed
  /// over; an empty or relative `HOME` gives no root). Without a root there is no container.
  static const FileManager& defaultManager();

  /// Makes the default manager use `rootPath` as its containers root from now on (the host's
  /// `--containers DIR`); a relative path is taken from the current directory at this call.
  /// Meant for the host at start-up; safe while other threads look containers up.
  static void setDefaultContainersRoot(std::string_view rootPath);
  /// Returns the default manager to the root taken from the environment.
  static void resetDefaultContainersRoot();
};

/// A file manager whose containers all lie in one root directory: `<root>/<group>/`.
class ContainerRootFileManager final : public FileManager {
 public:
  /// A relative `rootPath` is taken from the current directory at construction; an empty one
  /// gives no containers.
  explicit ContainerRootFileManager(std::string_view rootPath);

  std::optional<URL> containerURLForSecurityApplicationGroupIdentifier(
      std::string_view groupIdentifier) const override;

  /// The absolute root, or empty when there is none.
  const std::string& rootPath() const { return rootPath_; }

 private:
  std::string rootPath_;
  // The root's URL, formed once: a lookup then only appends the group's segment.
  std::optional<URL> rootURL_;
};

/// Whether `identifier` can name a container: one path segment that is not empty, `.` or `..`
/// and holds no `/`, NUL or other control character.
bool isSafeGroupIdentifier(std::string_view identifier);

}  // namespace platform::foundation
