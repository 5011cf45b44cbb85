// Loads on several threads at once, while the document is replaced under them.
#include <atomic>
#include <barrier>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "store/snapshot_loader.hpp"
#include "store_fixture.hpp"

namespace {

using tarnix::TarnixWidgetSnapshot;
using tarnix::TarnixWidgetSnapshotLoader;
using tarnix_test::decoded;
using tarnix_test::document;
using tarnix_test::NoContainerFileManager;
using tarnix_test::ScratchContainer;

constexpr int kReaders = 4;
constexpr int kReplacements = 300;

// The two documents differ in one byte only, so a read that catches a rewrite half done holds
// either a proper prefix of one of them (no document) or one of them whole: never a third.
TEST(LoaderConcurrency, ReadersSeeOneOfTheDocumentsOrTheEmptySnapshot) {
  const std::string a = document({.voiceInteractions = 1});
  const std::string b = document({.voiceInteractions = 2});
  ASSERT_EQ(a.size(), b.size());

  struct Writer {
    const char* name;
    std::function<void(const ScratchContainer&, const std::string&)> replace;
    // A rename swaps one whole file for another, so a reader always finds a whole document.
    bool readersMayFallBack;
  };
  const Writer writers[] = {
      {"atomic rename",
       [](const ScratchContainer& c, const std::string& text) { c.renameDocumentInto(text); },
       false},
      {"rewrite in place",
       [](const ScratchContainer& c, const std::string& text) { c.writeDocument(text); }, true},
  };
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    ScratchContainer container;
    container.writeDocument(a);
    const TarnixWidgetSnapshot snapshotA = decoded(a);
    const TarnixWidgetSnapshot snapshotB = decoded(b);

    // Anything that is neither document must be the one empty snapshot, generation time
    // included.
    const TarnixWidgetSnapshot& empty = TarnixWidgetSnapshot::empty();
    std::atomic<bool> done{false};
    std::atomic<int> others{0};
    std::atomic<int> fallbacks{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
      readers.emplace_back([&] {
        do {
          const TarnixWidgetSnapshot loaded = TarnixWidgetSnapshotLoader::load(container.manager());
          if (loaded == snapshotA || loaded == snapshotB) continue;
          ++(loaded == empty ? fallbacks : others);
        } while (!done.load());
      });
    }
    for (int i = 0; i < kReplacements; ++i) writer.replace(container, i % 2 ? a : b);
    done = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(others.load(), 0);
    if (!writer.readersMayFallBack) {
      EXPECT_EQ(fallbacks.load(), 0);
    }
  }
}

TEST(LoaderConcurrency, FirstFallbacksMeetOnOneEmptySnapshot) {
  // Each test runs in a process of its own, so these are the first uses of the empty snapshot.
  constexpr int kThreads = 8;
  std::barrier start(kThreads);
  std::vector<std::optional<TarnixWidgetSnapshot>> answers(kThreads);
  std::vector<std::thread> threads;
  const NoContainerFileManager noContainer;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      answers[t] = TarnixWidgetSnapshotLoader::load(noContainer);
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& answer : answers) {
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, TarnixWidgetSnapshot::empty());
    EXPECT_EQ(answer->generatedAt(), answers.front()->generatedAt());
  }
}

}  // namespace
