// Group containers on Linux: `<root>/<group identifier>/`, the root under the user's data
// directory unless the host has chosen another.
#include "platform/foundation/file_manager.hpp"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace platform::foundation {
namespace {

bool isAbsolute(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

/// `path` made absolute from the current directory, without trailing slashes (`/` stays `/`);
/// empty when it is empty or has no absolute form.
std::string absoluteRoot(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return {};
  std::string root;
  if (isAbsolute(path)) {
    root = path;
  } else {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::string(path), error);
    if (error) return {};
    root = absolute.string();
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::optional<URL> containerInRoot(const std::string& root, std::string_view groupIdentifier) {
  if (root.empty() || !isSafeGroupIdentifier(groupIdentifier)) return std::nullopt;
  std::string path = root;
  if (path.back() != '/') path += '/';
  path += groupIdentifier;
  return URL::fileURLWithPath(path, /*isDirectory=*/true);
}

/// `directory` (absolute) and a relative `rest`, with one slash between them.
std::string joined(std::string_view directory, std::string_view rest) {
  while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  return std::string(directory) + "/" + std::string(rest);
}

/// The containers root the environment gives, or empty.
std::string environmentRoot() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && isAbsolute(dataHome)) {
    return absoluteRoot(joined(dataHome, "group-containers"));
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && isAbsolute(home)) {
    return absoluteRoot(joined(home, ".local/share/group-containers"));
  }
  return {};
}

/// The root the host chose, if any. Guarded, since the host may set it while a lookup runs on
/// another thread.
struct HostRoot {
  std::mutex mutex;
  std::optional<std::string> root;
};

HostRoot& hostRoot() {
  static HostRoot shared;
  return shared;
}

class DefaultFileManager final : public FileManager {
 public:
  std::optional<URL> containerURLForSecurityApplicationGroupIdentifier(
      std::string_view groupIdentifier) const override {
    std::optional<std::string> chosen;
    {
      HostRoot& host = hostRoot();
      std::lock_guard lock(host.mutex);
      chosen = host.root;
    }
    return containerInRoot(chosen ? *chosen : environmentRoot(), groupIdentifier);
  }
};

}  // namespace

bool isSafeGroupIdentifier(std::string_view identifier) {
  if (identifier.empty() || identifier == "." || identifier == "..") return false;
  for (char c : identifier) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '/' || byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

const FileManager& FileManager::defaultManager() {
  static const DefaultFileManager manager;
  return manager;
}

void FileManager::setDefaultContainersRoot(std::string_view rootPath) {
  std::string root = absoluteRoot(rootPath);
  HostRoot& host = hostRoot();
  std::lock_guard lock(host.mutex);
  host.root = std::move(root);
}

void FileManager::resetDefaultContainersRoot() {
  HostRoot& host = hostRoot();
  std::lock_guard lock(host.mutex);
  host.root.reset();
}

ContainerRootFileManager::ContainerRootFileManager(std::string_view rootPath)
    : rootPath_(absoluteRoot(rootPath)) {
  if (!rootPath_.empty()) rootURL_ = URL::fileURLWithPath(rootPath_, /*isDirectory=*/true);
}

std::optional<URL> ContainerRootFileManager::containerURLForSecurityApplicationGroupIdentifier(
    std::string_view groupIdentifier) const {
  if (!rootURL_ || !isSafeGroupIdentifier(groupIdentifier)) return std::nullopt;
  return rootURL_->appendingPathComponent(groupIdentifier, /*isDirectory=*/true);
}

}  // namespace platform::foundation
