// What the store's tests share: snapshot documents, a scratch group container, and file
// managers that answer no container or count their lookups.
#pragma once

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "../foundation/scratch_directory.hpp"
#include "model/snapshot_codec.hpp"
#include "platform/foundation/file_manager.hpp"
#include "store/snapshot_loader.hpp"

namespace tarnix_test {

struct DocumentFields {
  long long schemaVersion = 1;
  const char* generatedAt = "2026-12-16T02:45:12Z";
  int voiceInteractions = 3;
  bool widgetsEnabled = true;
};

/// A valid document: one agent, one attention item, the given fields.
inline std::string document(const DocumentFields& fields = {}) {
  char text[1024];
  std::snprintf(text, sizeof text,
                R"({"schemaVersion":%lld,"generatedAt":"%s",)"
                R"("activeAgents":[{"id":"5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B",)"
                R"("title":"Refactor billing export","status":"Running",)"
                R"("updatedAt":"2026-12-16T02:44:58Z"}],)"
                R"("todayStats":{"voiceInteractions":%d,"agentTasksCreated":4,)"
                R"("agentCompletions":2,"agentFailures":1,"logReviewComments":0},)"
                R"("needsAttention":[{"id":"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0",)"
                R"("kind":"flaggedLog","title":"Log flagged","createdAt":"2026-12-15T20:00:00Z"}],)"
                R"("privacy":{"widgetsEnabled":%s,"includesAgentTaskNames":true,)"
                R"("includesMemorySnippets":false,"includesFocusedAppContext":false}})",
                fields.schemaVersion, fields.generatedAt, fields.voiceInteractions,
                fields.widgetsEnabled ? "true" : "false");
  return text;
}

inline tarnix::TarnixWidgetSnapshot decoded(std::string_view text) {
  return tarnix::decodeSnapshot(text).value();
}

/// A scratch containers root holding the build's group container, and a file manager for it.
class ScratchContainer {
 public:
  ScratchContainer() : manager_(scratch_.path()) {
    std::filesystem::create_directories(directory());
  }

  const platform::foundation::FileManager& manager() const { return manager_; }
  const std::string& root() const { return scratch_.path(); }
  std::string directory() const { return scratch_ / tarnix::appGroupIdentifier(); }
  std::string documentPath() const {
    return directory() + "/" + std::string(tarnix::TarnixWidgetSnapshotLoader::documentFileName);
  }
  void writeDocument(std::string_view bytes) const { writeFile(documentPath(), bytes); }
  /// Replaces the document the way a careful writer does: a new file renamed over the old.
  void renameDocumentInto(std::string_view bytes) const {
    const std::string temporary = directory() + "/.widget-snapshot.json.new";
    writeFile(temporary, bytes);
    std::filesystem::rename(temporary, documentPath());
  }

 private:
  ScratchDirectory scratch_;
  platform::foundation::ContainerRootFileManager manager_;
};

/// A file manager without containers.
class NoContainerFileManager final : public platform::foundation::FileManager {
 public:
  std::optional<platform::foundation::URL> containerURLForSecurityApplicationGroupIdentifier(
      std::string_view) const override {
    return std::nullopt;
  }
};

}  // namespace tarnix_test
