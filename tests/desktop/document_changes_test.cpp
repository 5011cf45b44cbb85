// The document watch made before the host that listens to it: a change in between is not lost.
#include "host/desktop/document_changes.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the default main context until `done` holds or `seconds` have passed.
template <typename Done>
bool iterateUntil(Done done, double seconds = 2) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return done();
}

TEST(DocumentChanges, AChangeBeforeAnyoneListensIsToldOnceTheyDo) {
  const fs::path folder =
      fs::temp_directory_path() / ("tarnix-changes-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const auto document = (folder / "widget-snapshot.json").string();
  std::ofstream(document) << "{}";

  host::desktop::DocumentChanges changes(document);
  // Replaced as the application replaces it, while nothing listens yet; the main loop runs.
  std::ofstream(folder / "next.json") << "{\"todayStats\":{}}";
  fs::rename(folder / "next.json", document);
  int told = 0;
  iterateUntil([] { return false; }, 0.2);
  changes.connect([&told] { ++told; });
  EXPECT_EQ(told, 1);

  // And what comes after is told as it comes.
  std::ofstream(folder / "next.json") << "{}";
  fs::rename(folder / "next.json", document);
  EXPECT_TRUE(iterateUntil([&told] { return told == 2; }));
  fs::remove_all(folder);
}

}  // namespace
