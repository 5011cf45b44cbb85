// The records of the snapshot document that the host application shares with the widgets.
// All are immutable values: built once (by decoding, by the writer or as the empty
// snapshot) and only read afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/foundation/url.hpp"
#include "platform/foundation/uuid.hpp"

namespace tarnix {

using platform::foundation::Date;
using platform::foundation::URL;
using platform::foundation::UUID;

/// One agent task that the host reports as active.
class TarnixWidgetAgentSummary {
 public:
  enum class CodingKeys { id, title, status, caption, updatedAt };

  TarnixWidgetAgentSummary(UUID id, std::string title, std::string status,
                           std::optional<std::string> caption, Date updatedAt);

  const UUID& id() const { return id_; }
  const std::string& title() const { return title_; }
  const std::string& status() const { return status_; }
  const std::optional<std::string>& caption() const { return caption_; }
  const Date& updatedAt() const { return updatedAt_; }

  friend bool operator==(const TarnixWidgetAgentSummary&,
                         const TarnixWidgetAgentSummary&) = default;

 private:
  UUID id_;
  std::string title_;
  std::string status_;
  std::optional<std::string> caption_;
  Date updatedAt_;
};

/// Today's counters.
class TarnixWidgetTodayStats {
 public:
  enum class CodingKeys {
    voiceInteractions,
    agentTasksCreated,
    agentCompletions,
    agentFailures,
    logReviewComments
  };

  TarnixWidgetTodayStats(std::int64_t voiceInteractions, std::int64_t agentTasksCreated,
                         std::int64_t agentCompletions, std::int64_t agentFailures,
                         std::int64_t logReviewComments);

  std::int64_t voiceInteractions() const { return voiceInteractions_; }
  std::int64_t agentTasksCreated() const { return agentTasksCreated_; }
  std::int64_t agentCompletions() const { return agentCompletions_; }
  std::int64_t agentFailures() const { return agentFailures_; }
  std::int64_t logReviewComments() const { return logReviewComments_; }

  friend bool operator==(const TarnixWidgetTodayStats&, const TarnixWidgetTodayStats&) = default;

 private:
  std::int64_t voiceInteractions_;
  std::int64_t agentTasksCreated_;
  std::int64_t agentCompletions_;
  std::int64_t agentFailures_;
  std::int64_t logReviewComments_;
};

/// One thing that needs the user's attention.
class TarnixWidgetAttentionItem {
 public:
  /// The item's category; in JSON its raw string, which is the case's name.
  enum class Kind { failedAgent, missingPermission, missingCredential, flaggedLog, staleSnapshot };
  enum class CodingKeys { id, kind, title, detail, createdAt, deepLink };

  TarnixWidgetAttentionItem(UUID id, Kind kind, std::string title,
                            std::optional<std::string> detail, Date createdAt,
                            std::optional<URL> deepLink);

  const UUID& id() const { return id_; }
  Kind kind() const { return kind_; }
  const std::string& title() const { return title_; }
  const std::optional<std::string>& detail() const { return detail_; }
  const Date& createdAt() const { return createdAt_; }
  const std::optional<URL>& deepLink() const { return deepLink_; }

  friend bool operator==(const TarnixWidgetAttentionItem&,
                         const TarnixWidgetAttentionItem&) = default;

 private:
  UUID id_;
  Kind kind_;
  std::string title_;
  std::optional<std::string> detail_;
  Date createdAt_;
  std::optional<URL> deepLink_;
};

/// The host's privacy switches for widgets, carried as read.
class TarnixWidgetPrivacySettings {
 public:
  enum class CodingKeys {
    widgetsEnabled,
    includesAgentTaskNames,
    includesMemorySnippets,
    includesFocusedAppContext
  };

  TarnixWidgetPrivacySettings(bool widgetsEnabled, bool includesAgentTaskNames,
                              bool includesMemorySnippets, bool includesFocusedAppContext);

  bool widgetsEnabled() const { return widgetsEnabled_; }
  bool includesAgentTaskNames() const { return includesAgentTaskNames_; }
  bool includesMemorySnippets() const { return includesMemorySnippets_; }
  bool includesFocusedAppContext() const { return includesFocusedAppContext_; }

  friend bool operator==(const TarnixWidgetPrivacySettings&,
                         const TarnixWidgetPrivacySettings&) = default;

 private:
  bool widgetsEnabled_;
  bool includesAgentTaskNames_;
  bool includesMemorySnippets_;
  bool includesFocusedAppContext_;
};

/// The document itself.
class TarnixWidgetSnapshot {
 public:
  enum class CodingKeys {
    schemaVersion,
    generatedAt,
    activeAgents,
    todayStats,
    needsAttention,
    latestMemorySummary,
    privacy
  };

  TarnixWidgetSnapshot(std::int64_t schemaVersion, Date generatedAt,
                       std::vector<TarnixWidgetAgentSummary> activeAgents,
                       TarnixWidgetTodayStats todayStats,
                       std::vector<TarnixWidgetAttentionItem> needsAttention,
                       std::optional<std::string> latestMemorySummary,
                       TarnixWidgetPrivacySettings privacy);

  std::int64_t schemaVersion() const { return schemaVersion_; }
  const Date& generatedAt() const { return generatedAt_; }
  const std::vector<TarnixWidgetAgentSummary>& activeAgents() const { return activeAgents_; }
  const TarnixWidgetTodayStats& todayStats() const { return todayStats_; }
  const std::vector<TarnixWidgetAttentionItem>& needsAttention() const { return needsAttention_; }
  const std::optional<std::string>& latestMemorySummary() const { return latestMemorySummary_; }
  const TarnixWidgetPrivacySettings& privacy() const { return privacy_; }

  /// The shared stand-in for a missing or rejected document: made once, at the first call in
  /// the process (even when threads meet there), and the same value, with the same
  /// `generatedAt`, from then on.
  static const TarnixWidgetSnapshot& empty();

  friend bool operator==(const TarnixWidgetSnapshot&, const TarnixWidgetSnapshot&) = default;

 private:
  std::int64_t schemaVersion_;
  Date generatedAt_;
  std::vector<TarnixWidgetAgentSummary> activeAgents_;
  TarnixWidgetTodayStats todayStats_;
  std::vector<TarnixWidgetAttentionItem> needsAttention_;
  std::optional<std::string> latestMemorySummary_;
  TarnixWidgetPrivacySettings privacy_;
};

/// `Kind` to its raw string, and back; no case answers any other text.
std::string_view rawValue(TarnixWidgetAttentionItem::Kind kind);
std::optional<TarnixWidgetAttentionItem::Kind> kindFromRawValue(std::string_view text);

/// Each record's coding keys: case to key text, and key text to case (none for other text).
std::string_view stringValue(TarnixWidgetSnapshot::CodingKeys key);
std::string_view stringValue(TarnixWidgetAgentSummary::CodingKeys key);
std::string_view stringValue(TarnixWidgetTodayStats::CodingKeys key);
std::string_view stringValue(TarnixWidgetAttentionItem::CodingKeys key);
std::string_view stringValue(TarnixWidgetPrivacySettings::CodingKeys key);
template <class Key>
std::optional<Key> codingKey(std::string_view text);
template <>
std::optional<TarnixWidgetSnapshot::CodingKeys> codingKey(std::string_view text);
template <>
std::optional<TarnixWidgetAgentSummary::CodingKeys> codingKey(std::string_view text);
template <>
std::optional<TarnixWidgetTodayStats::CodingKeys> codingKey(std::string_view text);
template <>
std::optional<TarnixWidgetAttentionItem::CodingKeys> codingKey(std::string_view text);
template <>
std::optional<TarnixWidgetPrivacySettings::CodingKeys> codingKey(std::string_view text);

}  // namespace tarnix
