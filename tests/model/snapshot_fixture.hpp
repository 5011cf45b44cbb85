// Small documents shared by the model tests: one valid snapshot to mutate, and a helper that
// swaps one piece of its text.
#pragma once

#include <string>
#include <string_view>

#include "model/snapshot.hpp"
#include "platform/foundation/date.hpp"

namespace tarnix::testing {

/// An instant from its RFC 3339 text, which must be valid.
inline Date utc(std::string_view text) {
  return *platform::foundation::parseRFC3339(text);
}
/// A UUID from its canonical text, which must be valid.
inline UUID uuid(std::string_view text) {
  return *UUID::parse(text);
}

// Every record, with and without its optional fields; the second attention item has none.
inline constexpr std::string_view kDocument = R"({
  "schemaVersion": 1,
  "generatedAt": "2026-12-16T02:45:12Z",
  "activeAgents": [
    {"id": "5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B", "title": "Refactor billing export",
     "status": "Running", "caption": "Step 4 of 7", "updatedAt": "2026-12-16T02:44:58Z"}
  ],
  "todayStats": {"voiceInteractions": 23, "agentTasksCreated": 11, "agentCompletions": 6,
                 "agentFailures": 1, "logReviewComments": 4},
  "needsAttention": [
    {"id": "E2B7D4A9-6C13-4F85-9E0A-B3D6F1C8A527", "kind": "failedAgent", "title": "Report failed",
     "detail": "File locked", "createdAt": "2026-12-16T02:20:05Z",
     "deepLink": "tarnix://agent/E2B7D4A9-6C13-4F85-9E0A-B3D6F1C8A527"},
    {"id": "B61D8E3F-0A9C-4E72-95B4-C3F8A1D6E209", "kind": "missingCredential",
     "title": "GitHub token expired", "createdAt": "2026-12-16T00:05:00Z"}
  ],
  "latestMemorySummary": "Prefers morning flights",
  "privacy": {"widgetsEnabled": true, "includesAgentTaskNames": true,
              "includesMemorySnippets": false, "includesFocusedAppContext": false}
})";

// The document with the first occurrence of `from` replaced by `to`; `from` must occur.
inline std::string withReplaced(std::string_view from, std::string_view to,
                                std::string_view document = kDocument) {
  std::string text(document);
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return "<fixture text not found: " + std::string(from) + ">";
  text.replace(at, from.size(), to);
  return text;
}

inline std::string exampleDocumentPath() {
  return std::string(TARNIX_SOURCE_DIR) +
         "/examples/group-containers/group.tarnix.shared/widget-snapshot.json";
}

}  // namespace tarnix::testing
