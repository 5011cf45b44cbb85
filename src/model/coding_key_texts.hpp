// The key texts of each record's coding keys, in field order: one table each, shared by the
// coding-key conversions and by both of the document's readers.
#pragma once

#include <array>
#include <string_view>

namespace tarnix::detail {

inline constexpr std::array<std::string_view, 7> kSnapshotKeys = {
    "schemaVersion",  "generatedAt",         "activeAgents", "todayStats",
    "needsAttention", "latestMemorySummary", "privacy"};
inline constexpr std::array<std::string_view, 5> kAgentKeys = {"id", "title", "status", "caption",
                                                               "updatedAt"};
inline constexpr std::array<std::string_view, 5> kTodayStatsKeys = {
    "voiceInteractions", "agentTasksCreated", "agentCompletions", "agentFailures",
    "logReviewComments"};
inline constexpr std::array<std::string_view, 6> kAttentionKeys = {
    "id", "kind", "title", "detail", "createdAt", "deepLink"};
inline constexpr std::array<std::string_view, 4> kPrivacyKeys = {
    "widgetsEnabled", "includesAgentTaskNames", "includesMemorySnippets",
    "includesFocusedAppContext"};

}  // namespace tarnix::detail
