// The `tarnix-widgets` command as the front that picks the host: which host a command line
// reaches and with which words, seen through stand-in hosts that print what they were given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "process.hpp"

namespace {

namespace fs = std::filesystem;
using testing_host::Process;

// A copy of the command in `<root>/bin`, with stand-ins for the hosts in `hosts` (a folder
// relative to bin) that print their name and each argument in brackets.
class Layout {
 public:
  explicit Layout(const std::string& hosts) {
    char pattern[] = "/tmp/tarnix-front-XXXXXX";
    root_ = ::mkdtemp(pattern);
    fs::create_directories(root_ / "bin");
    fs::copy_file(TARNIX_WIDGETS_EXE, command());
    hosts_ = (root_ / "bin" / hosts).lexically_normal();
    fs::create_directories(hosts_);
    standIn("tarnix-widgets-desktop", "desktop");
    standIn("tarnix-widgets-headless", "headless");
  }
  ~Layout() { fs::remove_all(root_); }

  std::string command() const { return root_ / "bin" / "tarnix-widgets"; }
  fs::path hosts() const { return hosts_; }

  testing_host::Outcome run(const std::vector<std::string>& arguments,
                            const std::string& program = {}) const {
    return Process(arguments, {}, program.empty() ? command() : program).finish();
  }

 private:
  void standIn(const std::string& file, const std::string& name) const {
    const auto path = hosts_ / file;
    std::ofstream(path) << "#!/bin/sh\nprintf %s " << name
                        << "\nfor a; do printf ' [%s]' \"$a\"; done\necho\n";
    fs::permissions(path, fs::perms::owner_all);
  }

  fs::path root_;
  fs::path hosts_;
};

TEST(Front, DesktopGoesToTheDesktopHostAndAllElseToTheHeadlessHostUnchanged) {
  const Layout layout(".");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"desktop", "--place", "TarnixTodayStatsWidget:small"},
       "desktop [--place] [TarnixTodayStatsWidget:small]"},
      {{"--containers", "/c", "desktop", "--events"}, "desktop [--containers] [/c] [--events]"},
      {{"--containers=/c", "desktop"}, "desktop [--containers] [/c]"},
      // `--containers` takes the next word, whatever it is.
      {{"--containers", "desktop", "desktop"}, "desktop [--containers] [desktop]"},
      {{"--containers", "--help", "desktop"}, "desktop [--containers] [--help]"},
      {{"desktop", "--containers", "/c"}, "desktop [--containers] [/c]"},
      // The desktop host's help is its own.
      {{"help", "desktop"}, "desktop [--help]"},
      {{"--containers", "/c", "help", "desktop", "--events"}, "desktop [--help]"},
      {{}, "headless"},
      {{"gallery", "--out", "desktop"}, "headless [gallery] [--out] [desktop]"},
      {{"help", "gallery"}, "headless [help] [gallery]"},
      {{"--containers", "/c", "check", "desktop"},
       "headless [--containers] [/c] [check] [desktop]"},
      // After `--` no word is a command, and anything else before `desktop` is the headless
      // host's to answer, in its words.
      {{"--", "desktop"}, "headless [--] [desktop]"},
      {{"--version", "desktop"}, "headless [--version] [desktop]"},
      {{"--containers=", "desktop"}, "headless [--containers=] [desktop]"},
      {{"--containers", "/c", "--containers", "/d", "desktop"},
       "headless [--containers] [/c] [--containers] [/d] [desktop]"},
  };
  for (const auto& [arguments, seen] : cases) {
    const auto outcome = layout.run(arguments);
    EXPECT_EQ(outcome.status, 0) << seen << outcome.err;
    EXPECT_EQ(outcome.out, seen + "\n");
  }
}

TEST(Front, EmptyContainersRootIsRefusedBeforeTheDesktopHostStarts) {
  const Layout layout(".");
  const auto outcome = layout.run({"--containers", "", "desktop"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "tarnix-widgets: --containers takes a directory, not \"\"\n");
}

// As installed: the hosts in their folder of libexec, found from the command's own path.
TEST(Front, InstalledCommandFindsTheHostsInTheirFolderAndNamesOneItCannotRun) {
  if (fs::path(TARNIX_BINDIR_TO_LIBEXEC).is_absolute()) {
    GTEST_SKIP() << "the hosts' folder is absolute in this build: " TARNIX_BINDIR_TO_LIBEXEC;
  }
  const Layout layout(TARNIX_BINDIR_TO_LIBEXEC);
  EXPECT_EQ(layout.run({"desktop"}).out, "desktop\n");
  EXPECT_EQ(layout.run({"gallery"}).out, "headless [gallery]\n");
  fs::remove(layout.hosts() / "tarnix-widgets-headless");
  const auto missing = layout.run({"gallery"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "tarnix-widgets: cannot run " +
                             (layout.hosts() / "tarnix-widgets-headless").string() +
                             ": No such file or directory\n");
}

// The headless host run by hand hands `desktop` to the command, the one that starts the
// desktop host.
TEST(Front, HeadlessHostHandsDesktopToTheCommand) {
  const Layout layout(".");
  const auto headless = fs::path(layout.command()).parent_path() / "tarnix-widgets-headless";
  fs::copy_file(TARNIX_HEADLESS_EXE, headless, fs::copy_options::overwrite_existing);
  const auto outcome = layout.run({"--containers=/c", "desktop", "--events"}, headless);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "desktop [--containers] [/c] [--events]\n");
}

}  // namespace
