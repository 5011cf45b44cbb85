// The autostart entry as the session launches it: each odd path reaches the program exactly.
#include "host/desktop/autostart.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

struct Scratch {
  Scratch() {
    char pattern[] = "/tmp/tarnix-autostart-XXXXXX";
    root = mkdtemp(pattern);
  }
  ~Scratch() { fs::remove_all(root); }
  fs::path root;
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes the entry, launches it through GIO as the session does, and answers the arguments the
// program was given, one a line.
std::string launched(const Scratch& scratch, const fs::path& program,
                     const std::string& containers) {
  const auto entry = host::desktop::autostartEntry(program.string(), containers);
  if (!entry) return "error: " + entry.error();
  const auto file = scratch.root / "entry.desktop";
  std::ofstream(file) << *entry;
  GDesktopAppInfo* app = g_desktop_app_info_new_from_filename(file.c_str());
  if (app == nullptr) return "GIO cannot read the entry:\n" + *entry;
  GError* error = nullptr;
  const bool started = g_app_info_launch(G_APP_INFO(app), nullptr, nullptr, &error);
  g_object_unref(app);
  if (!started) {
    std::string message = error->message;
    g_clear_error(&error);
    return "not launched: " + message;
  }
  const auto record = scratch.root / "arguments";
  for (int i = 0; i < 1000 && !fs::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto text = slurp(record);
  fs::remove(record);
  return text;
}

TEST(Autostart, OddPathsReachTheProgramExactlyAsAbsolutePaths) {
  Scratch scratch;
  // The program itself sits in a folder with odd characters (not %: GIO looks for the program
  // before it reads the field codes, so it would look for 100%%u).
  const auto folder = scratch.root / "bin 100 $x \\ \"q\"";
  fs::create_directories(folder);
  const auto program = folder / "stand-in";
  const auto record = scratch.root / "arguments";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string()
                         << ".tmp'\nmv '" << record.string() << ".tmp' '" << record.string()
                         << "'\n";
  fs::permissions(program, fs::perms::owner_all);

  const std::string absolute[] = {
      "/data/100%u done",
      "/data/with  spaces",
      "/data/it's \"quoted\"",
      "/data/$HOME and `id`",
      "/data/back\\slash\\n",
      "/data/%%f %F",
      "/data/semi;colon&amp|pipe>out<in~#*?()",
  };
  for (const auto& path : absolute) {
    EXPECT_EQ(launched(scratch, program, path), "--containers\n" + path + "\ndesktop\n") << path;
  }
  // A relative root is stored as the absolute path it names now.
  const auto relative = launched(scratch, program, "group containers/100%");
  EXPECT_EQ(relative, "--containers\n" + (fs::current_path() / "group containers/100%").string() +
                          "\ndesktop\n");
}

TEST(Autostart, PathsAnEntryCannotHoldAreRefused) {
  for (const char* path : {"/data/new\nline", "/data/tab\there", "/data/bell\a", "/data/del\x7f"}) {
    const auto entry = host::desktop::autostartEntry("/usr/bin/tarnix-widgets", path);
    ASSERT_FALSE(entry) << path;
    EXPECT_NE(entry.error().find("control character"), std::string::npos) << entry.error();
  }
  EXPECT_FALSE(host::desktop::autostartEntry("/opt/new\nline/tarnix-widgets", std::nullopt));
  EXPECT_FALSE(host::desktop::execArgument("a\rb"));
}

}  // namespace
