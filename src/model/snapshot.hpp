// The records of the snapshot document that the host application shares with the widgets.
// All are immutable values: built once (by decoding, by the writer or as the empty
// snapshot) and only read afterwards.
//
// A record's texts are views into a buffer that the record shares: the records decoded from one
// document all point into one text buffer of that document (one allocation, each text copied
// once), and a record built from texts copies them into one buffer of its own. The buffer lives as
// long as the last record that points into it, so a copy of a record is valid on its own.
#pragma once

#include <cstdint>
#include <memory>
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

/// The buffer that records' texts point into, kept alive by every record that does.
using SharedTexts = std::shared_ptr<const void>;

namespace detail {
/// The decoder, which builds records over a document's own text buffer.
struct RecordsOverTexts;
}  // namespace detail

/// One agent task that the host reports as active.
class TarnixWidgetAgentSummary {
 public:
  enum class CodingKeys { id, title, status, caption, updatedAt };

  TarnixWidgetAgentSummary(UUID id, std::string_view title, std::string_view status,
                           std::optional<std::string_view> caption, Date updatedAt);

  const UUID& id() const { return id_; }
  std::string_view title() const { return title_; }
  std::string_view status() const { return status_; }
  std::optional<std::string_view> caption() const { return caption_; }
  const Date& updatedAt() const { return updatedAt_; }

  friend bool operator==(const TarnixWidgetAgentSummary& a, const TarnixWidgetAgentSummary& b) {
    return a.id_ == b.id_ && a.title_ == b.title_ && a.status_ == b.status_ &&
           a.caption_ == b.caption_ && a.updatedAt_ == b.updatedAt_;
  }

 private:
  friend struct detail::RecordsOverTexts;
  TarnixWidgetAgentSummary(SharedTexts texts, UUID id, std::string_view title,
                           std::string_view status, std::optional<std::string_view> caption,
                           Date updatedAt);

  SharedTexts texts_;
  UUID id_;
  std::string_view title_;
  std::string_view status_;
  std::optional<std::string_view> caption_;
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

  TarnixWidgetAttentionItem(UUID id, Kind kind, std::string_view title,
                            std::optional<std::string_view> detail, Date createdAt,
                            std::optional<URL> deepLink);

  const UUID& id() const { return id_; }
  Kind kind() const { return kind_; }
  std::string_view title() const { return title_; }
  std::optional<std::string_view> detail() const { return detail_; }
  const Date& createdAt() const { return createdAt_; }
  const std::optional<URL>& deepLink() const { return deepLink_; }

  friend bool operator==(const TarnixWidgetAttentionItem& a, const TarnixWidgetAttentionItem& b) {
    return a.id_ == b.id_ && a.kind_ == b.kind_ && a.title_ == b.title_ && a.detail_ == b.detail_ &&
           a.createdAt_ == b.createdAt_ && a.deepLink_ == b.deepLink_;
  }

 private:
  friend struct detail::RecordsOverTexts;
  TarnixWidgetAttentionItem(SharedTexts texts, UUID id, Kind kind, std::string_view title,
                            std::optional<std::string_view> detail, Date createdAt,
                            std::optional<URL> deepLink);

  SharedTexts texts_;
  UUID id_;
  Kind kind_;
  std::string_view title_;
  std::optional<std::string_view> detail_;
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
                       std::optional<std::string_view> latestMemorySummary,
                       TarnixWidgetPrivacySettings privacy);

  std::int64_t schemaVersion() const { return schemaVersion_; }
  const Date& generatedAt() const { return generatedAt_; }
  const std::vector<TarnixWidgetAgentSummary>& activeAgents() const { return activeAgents_; }
  const TarnixWidgetTodayStats& todayStats() const { return todayStats_; }
  const std::vector<TarnixWidgetAttentionItem>& needsAttention() const { return needsAttention_; }
  std::optional<std::string_view> latestMemorySummary() const { return latestMemorySummary_; }
  const TarnixWidgetPrivacySettings& privacy() const { return privacy_; }

  /// The shared stand-in for a missing or rejected document: made once, at the first call in
  /// the process (even when threads meet there), and the same value, with the same
  /// `generatedAt`, from then on.
  static const TarnixWidgetSnapshot& empty();

  friend bool operator==(const TarnixWidgetSnapshot& a, const TarnixWidgetSnapshot& b) {
    return a.schemaVersion_ == b.schemaVersion_ && a.generatedAt_ == b.generatedAt_ &&
           a.activeAgents_ == b.activeAgents_ && a.todayStats_ == b.todayStats_ &&
           a.needsAttention_ == b.needsAttention_ &&
           a.latestMemorySummary_ == b.latestMemorySummary_ && a.privacy_ == b.privacy_;
  }

 private:
  friend struct detail::RecordsOverTexts;
  TarnixWidgetSnapshot(SharedTexts texts, std::int64_t schemaVersion, Date generatedAt,
                       std::vector<TarnixWidgetAgentSummary> activeAgents,
                       TarnixWidgetTodayStats todayStats,
                       std::vector<TarnixWidgetAttentionItem> needsAttention,
                       std::optional<std::string_view> latestMemorySummary,
                       TarnixWidgetPrivacySettings privacy);

  SharedTexts texts_;
  std::int64_t schemaVersion_;
  Date generatedAt_;
  std::vector<TarnixWidgetAgentSummary> activeAgents_;
  TarnixWidgetTodayStats todayStats_;
  std::vector<TarnixWidgetAttentionItem> needsAttention_;
  std::optional<std::string_view> latestMemorySummary_;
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
