// Group containers: the root from the environment or from the host, and identifiers that must
// stay one path segment.
#include "platform/foundation/file_manager.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::foundation::ContainerRootFileManager;
using platform::foundation::FileManager;

// Returns the container URL's text, or nullopt when the manager gives no URL for the identifier.
std::optional<std::string> containerText(const FileManager& manager, std::string_view group) {
  auto url = manager.containerURLForSecurityApplicationGroupIdentifier(group);
  if (!url) return std::nullopt;
  return url->absoluteString();
}

/// Sets `XDG_DATA_HOME` and `HOME` for one test (nullptr unsets) and puts them back after.
class EnvironmentGuard {
 public:
  EnvironmentGuard(const char* dataHome, const char* home) {
    set("XDG_DATA_HOME", dataHome);
    set("HOME", home);
  }
  // Puts back each saved variable, or unsets it if it was unset before. It then clears any host
  // root, so a root set during one test cannot reach the next.
  ~EnvironmentGuard() {
    for (auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    FileManager::resetDefaultContainersRoot();
  }

 private:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // The earlier value is kept before it is overwritten; nullopt marks a variable that was unset.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// An absolute XDG_DATA_HOME gets `group-containers/<id>/` appended, with a trailing slash not
// doubled. Otherwise an absolute HOME gets `.local/share` added first. When neither is absolute,
// there is no URL.
TEST(FileManager, DefaultRootComesFromTheEnvironment) {
  struct Case {
    const char* dataHome;
    const char* home;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"/data", "/home/u", "file:///data/group-containers/group.tarnix.shared/"},
      {"/data/", nullptr, "file:///data/group-containers/group.tarnix.shared/"},
      {nullptr, "/home/u", "file:///home/u/.local/share/group-containers/group.tarnix.shared/"},
      // An empty or relative XDG_DATA_HOME is passed over for HOME.
      {"", "/home/u", "file:///home/u/.local/share/group-containers/group.tarnix.shared/"},
      {"data", "/home/u", "file:///home/u/.local/share/group-containers/group.tarnix.shared/"},
      {"/my data", nullptr, "file:///my%20data/group-containers/group.tarnix.shared/"},
      // No root can be formed.
      {nullptr, nullptr, std::nullopt},
      {"", "", std::nullopt},
      {"data", "home", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.dataHome ? c.dataHome : "(unset)") +
                 " HOME=" + (c.home ? c.home : "(unset)"));
    // Made inside the loop, so each case starts from its own environment and has it undone before
    // the next.
    EnvironmentGuard environment(c.dataHome, c.home);
    EXPECT_EQ(containerText(FileManager::defaultManager(), "group.tarnix.shared"), c.expected);
  }
}

// An identifier is refused if it is empty, `.` or `..`, or holds a slash, NUL or a control
// character such as newline, tab or DEL. Other leading dots and spaces are accepted.
TEST(FileManager, IdentifierMustBeOneSafeSegment) {
  const ContainerRootFileManager manager("/containers");
  struct Case {
    std::string identifier;
    bool answered;
  };
  const Case cases[] = {
      {"group.tarnix.shared", true},
      {"...", true},
      {".hidden", true},
      {"with space", true},
      {"", false},
      {".", false},
      {"..", false},
      {"a/b", false},
      {"/abs", false},
      {"../escape", false},
      {std::string("a\0b", 3), false},
      {"line\nbreak", false},
      {"tab\t", false},
      {"del\x7f", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(containerText(manager, c.identifier).has_value(), c.answered);
  }
  // The space is percent-encoded in the URL text.
  EXPECT_EQ(containerText(manager, "with space"), "file:///containers/with%20space/");
}

TEST(FileManager, ContainerRootManagerTakesRelativeRootsFromTheCurrentDirectory) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // A relative root is resolved against the working directory at construction.
  const ContainerRootFileManager relative("examples/group-containers");
  EXPECT_EQ(relative.rootPath(), std::string(cwd) + "/examples/group-containers");

  // Repeated slashes in the root collapse to one, and an empty root gives no URL.
  EXPECT_EQ(containerText(ContainerRootFileManager("/"), "g"), "file:///g/");
  EXPECT_EQ(containerText(ContainerRootFileManager("/r//"), "g"), "file:///r/g/");
  EXPECT_EQ(containerText(ContainerRootFileManager(""), "g"), std::nullopt);
}

// A root set by the host is used in place of the environment's until it is reset.
TEST(FileManager, HostRootOverridesTheEnvironmentUntilReset) {
  EnvironmentGuard environment("/data", nullptr);
  FileManager::setDefaultContainersRoot("/host/containers");
  EXPECT_EQ(containerText(FileManager::defaultManager(), "g"), "file:///host/containers/g/");

  FileManager::resetDefaultContainersRoot();
  EXPECT_EQ(containerText(FileManager::defaultManager(), "g"), "file:///data/group-containers/g/");
}

// Readers must only ever see one of the two whole roots, never a mixed or missing one, while the
// root keeps changing.
TEST(FileManagerConcurrency, LookupsWhileTheHostSetsTheRoot) {
  FileManager::setDefaultContainersRoot("/first");
  std::atomic<bool> stop{false};
  std::atomic<int> unexpected{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        auto text = containerText(FileManager::defaultManager(), "g");
        if (text != "file:///first/g/" && text != "file:///second/g/") ++unexpected;
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    FileManager::setDefaultContainersRoot(i % 2 ? "/first" : "/second");
  }
  // Readers are stopped and joined before the reset. A reader still running after it would see the
  // environment's root and count it as unexpected.
  stop = true;
  for (auto& reader : readers) reader.join();
  FileManager::resetDefaultContainersRoot();
  EXPECT_EQ(unexpected.load(), 0);
}

}  // namespace
