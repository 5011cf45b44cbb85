// The loader: the document as it is now, or the empty snapshot whenever it cannot be used.
#include "store/snapshot_loader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store_fixture.hpp"

namespace {

using platform::foundation::ContainerRootFileManager;
using platform::foundation::FileManager;
using platform::foundation::URL;
using tarnix::TarnixWidgetSnapshot;
using tarnix::TarnixWidgetSnapshotLoader;
using tarnix_test::decoded;
using tarnix_test::document;
using tarnix_test::NoContainerFileManager;
using tarnix_test::ScratchContainer;

/// Remembers the group it was asked for and answers a fixed container.
class RecordingFileManager final : public FileManager {
 public:
  // The override stores the requested group in `asked` and answers a directory URL named after
  // that group under /containers, so the test can check both which group the loader asked for and
  // how the file name is joined to the directory.
  std::optional<URL> containerURLForSecurityApplicationGroupIdentifier(
      std::string_view group) const override {
    asked = std::string(group);
    return URL::fileURLWithPath("/containers/" + std::string(group), true);
  }
  // Mutable because the lookup is const; it stays nullopt until the first lookup, so a loader that
  // never asked is told apart from one that asked for the wrong group.
  mutable std::optional<std::string> asked;
};

TEST(Loader, DocumentLiesDirectlyInTheBuildsGroupContainer) {
  RecordingFileManager manager;
  // The URL is the container directory with widget-snapshot.json appended directly, with no
  // subdirectory in between, as the string compared below shows.
  auto url = TarnixWidgetSnapshotLoader::documentURL(manager);
  EXPECT_EQ(manager.asked, std::string(tarnix::appGroupIdentifier()));
  ASSERT_TRUE(url);
  EXPECT_EQ(
      url->absoluteString(),
      "file:///containers/" + std::string(tarnix::appGroupIdentifier()) + "/widget-snapshot.json");
  // A manager that has no container gives no URL at all, rather than a path built from an empty
  // directory.
  EXPECT_EQ(TarnixWidgetSnapshotLoader::documentURL(NoContainerFileManager()), std::nullopt);
}

TEST(Loader, AnswersTheEmptySnapshotWhenTheDocumentCannotBeUsed) {
  struct Case {
    const char* name;
    std::function<void(const ScratchContainer&)> make;
  };
  const std::string valid = document();
  // Each case leaves the document path in one unusable state: absent, cut short, the wrong JSON
  // shape, required keys absent, or not a regular file at all.
  const Case cases[] = {
      {"no file", [](const ScratchContainer&) {}},
      {"no container directory",
       [](const ScratchContainer& c) { std::filesystem::remove_all(c.directory()); }},
      {"zero bytes", [](const ScratchContainer& c) { c.writeDocument(""); }},
      {"truncated",
       [&](const ScratchContainer& c) { c.writeDocument(valid.substr(0, valid.size() / 2)); }},
      {"last byte missing",
       [&](const ScratchContainer& c) { c.writeDocument(valid.substr(0, valid.size() - 1)); }},
      {"not a document", [](const ScratchContainer& c) { c.writeDocument("[]"); }},
      {"a required key missing",
       [](const ScratchContainer& c) {
         // Well-formed JSON with the version and time but without the other keys, so valid syntax
         // alone is not enough for the decoder.
         c.writeDocument(R"({"schemaVersion":1,"generatedAt":"2026-12-16T02:45:12Z"})");
       }},
      {"a directory",
       [](const ScratchContainer& c) { std::filesystem::create_directory(c.documentPath()); }},
      {"a FIFO",
       [](const ScratchContainer& c) { ASSERT_EQ(::mkfifo(c.documentPath().c_str(), 0644), 0); }},
      {"a dangling link",
       [](const ScratchContainer& c) {
         // The link points at a file that is never created, so the name exists but following it
         // finds nothing.
         std::filesystem::create_symlink(c.directory() + "/gone.json", c.documentPath());
       }},
      {"a link to a device",
       [](const ScratchContainer& c) {
         // Following this link reaches a character device whose reads never end, which must still
         // give the empty snapshot.
         std::filesystem::create_symlink("/dev/zero", c.documentPath());
       }},
      {"a sparse 1 GiB file",
       [&](const ScratchContainer& c) {
         c.writeDocument(valid);  // a valid start does not make the size acceptable
         // Extending to 1 << 30 bytes, which is 1 GiB, keeps the valid start and adds zero bytes
         // that take no disk space, so the size limit is tested cheaply.
         ASSERT_EQ(::truncate(c.documentPath().c_str(), off_t{1} << 30), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh container for each case, so what one case leaves behind, such as a FIFO or a
    // directory, cannot decide the next one.
    ScratchContainer container;
    c.make(container);
    EXPECT_EQ(TarnixWidgetSnapshotLoader::load(container.manager()), TarnixWidgetSnapshot::empty());
  }
  EXPECT_EQ(TarnixWidgetSnapshotLoader::load(NoContainerFileManager()),
            TarnixWidgetSnapshot::empty());
}

// The host application writes a regular file: a FIFO by that name is not read even when its
// writer holds a whole valid document, and that document stays for whoever reads the FIFO.
TEST(Loader, FIFOHoldingADocumentIsNeitherReadNorDrained) {
  ScratchContainer container;
  ASSERT_EQ(::mkfifo(container.documentPath().c_str(), 0644), 0);
  // Opening read-write holds both ends of the FIFO at once, so neither this open nor the write
  // below waits for a peer, and the written bytes stay buffered in the pipe.
  const int end = ::open(container.documentPath().c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(end, 0);
  const std::string valid = document();
  ASSERT_EQ(::write(end, valid.data(), valid.size()), static_cast<ssize_t>(valid.size()));
  EXPECT_EQ(TarnixWidgetSnapshotLoader::load(container.manager()), TarnixWidgetSnapshot::empty());
  // One byte larger than the document, so a read that returns exactly valid.size() shows the
  // loader consumed none of the buffered bytes and nothing else was queued.
  std::string left(valid.size() + 1, '\0');
  EXPECT_EQ(::read(end, left.data(), left.size()), static_cast<ssize_t>(valid.size()));
  left.resize(valid.size());
  EXPECT_EQ(left, valid);
  ::close(end);
}

// Two different failures, no container and an unterminated "{", must give equal snapshots with
// equal generation times.
TEST(Loader, FallbacksAreOneValueWithOneGenerationTime) {
  const TarnixWidgetSnapshot first = TarnixWidgetSnapshotLoader::load(NoContainerFileManager());
  ScratchContainer container;
  container.writeDocument("{");
  const TarnixWidgetSnapshot second = TarnixWidgetSnapshotLoader::load(container.manager());
  EXPECT_EQ(first.generatedAt(), second.generatedAt());
  EXPECT_EQ(first, second);
  // The shared fallback has schema version 1 and no active agents.
  EXPECT_EQ(first.schemaVersion(), 1);
  EXPECT_TRUE(first.activeAgents().empty());
}

TEST(Loader, ReturnsADecodedDocumentUnchanged) {
  // Nothing in the document is judged: not its version, not its age, not its switches.
  const tarnix_test::DocumentFields cases[] = {
      {.schemaVersion = 2},
      {.schemaVersion = 0},
      {.schemaVersion = -7},
      {.generatedAt = "2026-12-01T08:00:00+02:00"},
      {.generatedAt = "1999-01-01T00:00:00Z"},
      {.widgetsEnabled = false},
  };
  // Each case differs from the default document in one field only, so a loader that rejected or
  // rewrote that field would fail on just that case.
  for (const auto& fields : cases) {
    const std::string text = document(fields);
    SCOPED_TRACE(text);
    ScratchContainer container;
    container.writeDocument(text);
    const TarnixWidgetSnapshot loaded = TarnixWidgetSnapshotLoader::load(container.manager());
    EXPECT_EQ(loaded, decoded(text));
    EXPECT_EQ(loaded.schemaVersion(), fields.schemaVersion);
    // The +02:00 case checks that the decoded instant is kept as it is, not shifted or dropped.
    EXPECT_EQ(loaded.generatedAt(), platform::foundation::parseRFC3339(fields.generatedAt).value());
    EXPECT_EQ(loaded.privacy().widgetsEnabled(), fields.widgetsEnabled);
    // Every generated document holds one agent, so a count of one shows the whole document came
    // through.
    EXPECT_EQ(loaded.activeAgents().size(), 1u);
  }
}

// Between loads the file is rewritten, renamed over, removed and written again; any answer kept
// from an earlier read would show up as a mismatch.
TEST(Loader, EveryCallReadsTheDocumentAsItIsNow) {
  ScratchContainer container;
  const std::string a = document({.voiceInteractions = 1});
  const std::string b = document({.voiceInteractions = 22});
  const std::string c = document({.voiceInteractions = 333});
  auto load = [&] { return TarnixWidgetSnapshotLoader::load(container.manager()); };

  container.writeDocument(a);
  EXPECT_EQ(load(), decoded(a));
  container.writeDocument(b);  // rewritten in place
  EXPECT_EQ(load(), decoded(b));
  container.renameDocumentInto(c);  // replaced by an atomic rename
  EXPECT_EQ(load(), decoded(c));
  // With the file gone the loader falls back, and the write after it shows that the fallback does
  // not stick.
  std::filesystem::remove(container.documentPath());
  EXPECT_EQ(load(), TarnixWidgetSnapshot::empty());
  container.writeDocument(a);
  EXPECT_EQ(load(), decoded(a));
}

TEST(Loader, ReadsTheBundledExample) {
  // The manager is rooted at the examples directory, and the same file is read straight from disk
  // below so the loader's answer can be compared with a direct decode.
  const ContainerRootFileManager manager(TARNIX_SOURCE_DIR "/examples/group-containers");
  std::ifstream file(TARNIX_SOURCE_DIR
                     "/examples/group-containers/group.tarnix.shared/"
                     "widget-snapshot.json");
  std::stringstream text;
  text << file.rdbuf();
  const TarnixWidgetSnapshot loaded = TarnixWidgetSnapshotLoader::load(manager);
  // Checked first because an example the loader could not find would give the empty snapshot
  // instead of a decoded document.
  EXPECT_NE(loaded, TarnixWidgetSnapshot::empty());
  EXPECT_EQ(loaded, decoded(text.str()));
}

/// Every entry under `root`: its kind, bytes (for files), link target, and modification time.
std::map<std::string, std::string> contentsOf(const std::string& root) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // lstat, not stat, so a link is recorded as itself and nothing is opened or followed.
    struct stat status {};
    EXPECT_EQ(::lstat(entry.path().c_str(), &status), 0) << entry.path();
    // The mode and the nanosecond modification time are included, so a rewrite of identical bytes
    // still changes the facts.
    std::string facts = std::to_string(status.st_mode) + " " +
                        std::to_string(status.st_mtim.tv_sec) + "." +
                        std::to_string(status.st_mtim.tv_nsec) + " ";
    // Only regular files under 1 MiB are read; a FIFO would block a read, so it and any larger
    // file are recorded by size.
    if (S_ISREG(status.st_mode) && status.st_size < (1 << 20)) {
      std::ifstream file(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << file.rdbuf();
      facts += bytes.str();
    } else if (S_ISLNK(status.st_mode)) {
      facts += std::filesystem::read_symlink(entry.path()).string();
    } else {
      facts += std::to_string(status.st_size);
    }
    // Keyed by full path in an ordered map, so two listings compare entry by entry.
    contents[entry.path().string()] = facts;
  }
  return contents;
}

TEST(Loader, NeverWritesIntoTheContainer) {
  ScratchContainer container;
  const std::string valid = document();
  // The states build on one another in order: the FIFO can only be made because the step before it
  // removed the file.
  const std::vector<std::function<void()>> states = {
      [&] { container.writeDocument(valid); },
      [&] { container.writeDocument(valid.substr(0, 40)); },
      [&] { container.writeDocument(""); },
      [&] { std::filesystem::remove(container.documentPath()); },
      [&] { ASSERT_EQ(::mkfifo(container.documentPath().c_str(), 0644), 0); },
  };
  for (const auto& state : states) {
    state();
    const auto before = contentsOf(container.root());
    // Three loads in a row, so a write made by any of them is caught, a changed modification time
    // included.
    for (int i = 0; i < 3; ++i) TarnixWidgetSnapshotLoader::load(container.manager());
    EXPECT_EQ(contentsOf(container.root()), before);
  }
}

}  // namespace
