// The snapshot records, their coding keys, `Kind`'s raw strings and the shared empty snapshot.
#include "model/snapshot.hpp"

#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "model/snapshot_schema.hpp"
#include "platform/foundation/clock.hpp"

namespace tarnix {

namespace {

/// Copies the texts that `views` show into one new buffer and points the views there, so that a
/// record built from borrowed texts owns what it shows. Absent optionals are passed as null.
template <std::size_t N>
SharedTexts ownCopies(const std::array<std::string_view*, N>& views) {
  // The sizes are summed first so that one allocation holds every text back to back. For example,
  // title "ab", status "cde" and an absent caption give a total of 5.
  std::size_t total = 0;
  for (const std::string_view* view : views) {
    if (view != nullptr) total += view->size();
  }
  // When every text is empty or absent, no buffer is made and the record holds a null one. Each
  // view is still reset to an empty view of its own so that none keeps pointing at the borrowed
  // bytes. A present but empty optional stays present.
  if (total == 0) {
    for (std::string_view* view : views) {
      if (view != nullptr) *view = {};
    }
    return nullptr;
  }
  // The array form of shared_ptr frees with delete[], and that deleter goes with it when it
  // converts to SharedTexts on return.
  std::shared_ptr<char[]> buffer(new char[total]);
  char* next = buffer.get();
  for (std::string_view* view : views) {
    if (view == nullptr) continue;
    // Texts are copied in the array's order, and each view is pointed at its copy. With "ab" and
    // "cde", the title ends up at offset 0 and the status at offset 2 of the buffer.
    std::memcpy(next, view->data(), view->size());
    *view = std::string_view(next, view->size());
    next += view->size();
  }
  return buffer;
}

// Gives the address of the view inside an engaged optional, so ownCopies can repoint it in place.
// A disengaged optional gives null, which ownCopies skips.
std::string_view* present(std::optional<std::string_view>& text) {
  return text ? &*text : nullptr;
}

}  // namespace

// The members first take the borrowed views, then ownCopies repoints the members themselves, not
// the parameters. After construction the record therefore no longer depends on the caller's texts.
TarnixWidgetAgentSummary::TarnixWidgetAgentSummary(UUID id, std::string_view title,
                                                   std::string_view status,
                                                   std::optional<std::string_view> caption,
                                                   Date updatedAt)
    : id_(id), title_(title), status_(status), caption_(caption), updatedAt_(updatedAt) {
  // The caption goes through present, so an absent caption adds nothing to the buffer and stays
  // absent.
  texts_ = ownCopies(std::array{&title_, &status_, present(caption_)});
}

// The decoder's constructor copies nothing. The caller must pass views that already point into
// `texts`, which then keeps them alive.
TarnixWidgetAgentSummary::TarnixWidgetAgentSummary(SharedTexts texts, UUID id,
                                                   std::string_view title, std::string_view status,
                                                   std::optional<std::string_view> caption,
                                                   Date updatedAt)
    : texts_(std::move(texts)),
      id_(id),
      title_(title),
      status_(status),
      caption_(caption),
      updatedAt_(updatedAt) {}

// Counters are stored as given, with no check of sign or range.
TarnixWidgetTodayStats::TarnixWidgetTodayStats(std::int64_t voiceInteractions,
                                               std::int64_t agentTasksCreated,
                                               std::int64_t agentCompletions,
                                               std::int64_t agentFailures,
                                               std::int64_t logReviewComments)
    : voiceInteractions_(voiceInteractions),
      agentTasksCreated_(agentTasksCreated),
      agentCompletions_(agentCompletions),
      agentFailures_(agentFailures),
      logReviewComments_(logReviewComments) {}

// The deep link is not a text view and is moved in as it is, so only the title and the detail are
// copied.
TarnixWidgetAttentionItem::TarnixWidgetAttentionItem(UUID id, Kind kind, std::string_view title,
                                                     std::optional<std::string_view> detail,
                                                     Date createdAt, std::optional<URL> deepLink)
    : id_(id),
      kind_(kind),
      title_(title),
      detail_(detail),
      createdAt_(createdAt),
      deepLink_(std::move(deepLink)) {
  // Only the title and a present detail go into this item's buffer.
  texts_ = ownCopies(std::array{&title_, present(detail_)});
}

// Like the agent's shared-text constructor, the title and detail must already point into `texts`.
TarnixWidgetAttentionItem::TarnixWidgetAttentionItem(SharedTexts texts, UUID id, Kind kind,
                                                     std::string_view title,
                                                     std::optional<std::string_view> detail,
                                                     Date createdAt, std::optional<URL> deepLink)
    : texts_(std::move(texts)),
      id_(id),
      kind_(kind),
      title_(title),
      detail_(detail),
      createdAt_(createdAt),
      deepLink_(std::move(deepLink)) {}

// The switches are stored as given.
TarnixWidgetPrivacySettings::TarnixWidgetPrivacySettings(bool widgetsEnabled,
                                                         bool includesAgentTaskNames,
                                                         bool includesMemorySnippets,
                                                         bool includesFocusedAppContext)
    : widgetsEnabled_(widgetsEnabled),
      includesAgentTaskNames_(includesAgentTaskNames),
      includesMemorySnippets_(includesMemorySnippets),
      includesFocusedAppContext_(includesFocusedAppContext) {}

// Agents and attention items arrive already owning their texts, so only the memory summary is
// copied here.
TarnixWidgetSnapshot::TarnixWidgetSnapshot(std::int64_t schemaVersion, Date generatedAt,
                                           std::vector<TarnixWidgetAgentSummary> activeAgents,
                                           TarnixWidgetTodayStats todayStats,
                                           std::vector<TarnixWidgetAttentionItem> needsAttention,
                                           std::optional<std::string_view> latestMemorySummary,
                                           TarnixWidgetPrivacySettings privacy)
    : schemaVersion_(schemaVersion),
      generatedAt_(generatedAt),
      activeAgents_(std::move(activeAgents)),
      todayStats_(todayStats),
      needsAttention_(std::move(needsAttention)),
      latestMemorySummary_(latestMemorySummary),
      privacy_(privacy) {
  // With no memory summary, or an empty one, texts_ stays null.
  texts_ = ownCopies(std::array{present(latestMemorySummary_)});
}

// Used by the decoder, which points every record of one document into the same `texts`.
TarnixWidgetSnapshot::TarnixWidgetSnapshot(SharedTexts texts, std::int64_t schemaVersion,
                                           Date generatedAt,
                                           std::vector<TarnixWidgetAgentSummary> activeAgents,
                                           TarnixWidgetTodayStats todayStats,
                                           std::vector<TarnixWidgetAttentionItem> needsAttention,
                                           std::optional<std::string_view> latestMemorySummary,
                                           TarnixWidgetPrivacySettings privacy)
    : texts_(std::move(texts)),
      schemaVersion_(schemaVersion),
      generatedAt_(generatedAt),
      activeAgents_(std::move(activeAgents)),
      todayStats_(todayStats),
      needsAttention_(std::move(needsAttention)),
      latestMemorySummary_(latestMemorySummary),
      privacy_(privacy) {}

// The empty snapshot has schema version 1, zero counters, no agents, no attention items and no
// memory summary. Its privacy switches are widgets enabled and everything else off.
const TarnixWidgetSnapshot& TarnixWidgetSnapshot::empty() {
  // A function-local static is initialised exactly once even when threads meet here, and the
  // instant of that first call is the one every later caller sees.
  static const TarnixWidgetSnapshot snapshot(
      1, platform::foundation::Clock::system().now(), {}, TarnixWidgetTodayStats(0, 0, 0, 0, 0), {},
      std::nullopt, TarnixWidgetPrivacySettings(true, false, false, false));
  return snapshot;
}

namespace {

using Kind = TarnixWidgetAttentionItem::Kind;

// Entries follow Kind's declared order, since rawValue indexes by a case's number and lookup turns
// a matching position back into a case.
constexpr std::array<std::string_view, 5> kKindRawValues = {
    "failedAgent", "missingPermission", "missingCredential", "flaggedLog", "staleSnapshot"};

// The coding keys are the tables' fields, case for case.
static_assert(schema::kFieldCount<TarnixWidgetSnapshot> ==
              static_cast<std::size_t>(TarnixWidgetSnapshot::CodingKeys::privacy) + 1);
// Each assertion ties the record's last coding key to the size of its schema table. Adding a case
// without a table entry, or the reverse, stops the build.
static_assert(schema::kFieldCount<TarnixWidgetAgentSummary> ==
              static_cast<std::size_t>(TarnixWidgetAgentSummary::CodingKeys::updatedAt) + 1);
static_assert(schema::kFieldCount<TarnixWidgetTodayStats> ==
              static_cast<std::size_t>(TarnixWidgetTodayStats::CodingKeys::logReviewComments) + 1);
static_assert(schema::kFieldCount<TarnixWidgetAttentionItem> ==
              static_cast<std::size_t>(TarnixWidgetAttentionItem::CodingKeys::deepLink) + 1);
static_assert(
    schema::kFieldCount<TarnixWidgetPrivacySettings> ==
    static_cast<std::size_t>(TarnixWidgetPrivacySettings::CodingKeys::includesFocusedAppContext) +
        1);

// Indexes the schema's key table by the case's number. The assertions above make every case a
// valid index.
template <class Record>
std::string_view keyText(typename Record::CodingKeys key) {
  return schema::kKeys<Record>[static_cast<std::size_t>(key)];
}

// Compares exactly and case-sensitively, and the position of the first equal text becomes the
// case. For example, "flaggedLog" sits at index 3 and gives Kind::flaggedLog. Text that matches no
// entry, including an empty one, gives nullopt.
template <class Key, std::size_t N>
std::optional<Key> lookup(const std::array<std::string_view, N>& texts, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (texts[i] == text) return static_cast<Key>(i);
  }
  return std::nullopt;
}

}  // namespace

// Expects one of the five declared cases, since the case's number is used directly as the index.
std::string_view rawValue(Kind kind) {
  return kKindRawValues[static_cast<std::size_t>(kind)];
}

// Inverse of rawValue over the same table, so each raw string decodes to the case it came from.
std::optional<Kind> kindFromRawValue(std::string_view text) {
  return lookup<Kind>(kKindRawValues, text);
}

// Each overload forwards to keyText with its own record's table.
std::string_view stringValue(TarnixWidgetSnapshot::CodingKeys key) {
  return keyText<TarnixWidgetSnapshot>(key);
}
std::string_view stringValue(TarnixWidgetAgentSummary::CodingKeys key) {
  return keyText<TarnixWidgetAgentSummary>(key);
}
std::string_view stringValue(TarnixWidgetTodayStats::CodingKeys key) {
  return keyText<TarnixWidgetTodayStats>(key);
}
std::string_view stringValue(TarnixWidgetAttentionItem::CodingKeys key) {
  return keyText<TarnixWidgetAttentionItem>(key);
}
std::string_view stringValue(TarnixWidgetPrivacySettings::CodingKeys key) {
  return keyText<TarnixWidgetPrivacySettings>(key);
}

// Each specialisation searches its own record's schema key table, and the matching position
// becomes the coding key. Unknown text gives nullopt.
template <>
std::optional<TarnixWidgetSnapshot::CodingKeys> codingKey(std::string_view text) {
  return lookup<TarnixWidgetSnapshot::CodingKeys>(schema::kKeys<TarnixWidgetSnapshot>, text);
}
template <>
std::optional<TarnixWidgetAgentSummary::CodingKeys> codingKey(std::string_view text) {
  return lookup<TarnixWidgetAgentSummary::CodingKeys>(schema::kKeys<TarnixWidgetAgentSummary>,
                                                      text);
}
template <>
std::optional<TarnixWidgetTodayStats::CodingKeys> codingKey(std::string_view text) {
  return lookup<TarnixWidgetTodayStats::CodingKeys>(schema::kKeys<TarnixWidgetTodayStats>, text);
}
template <>
std::optional<TarnixWidgetAttentionItem::CodingKeys> codingKey(std::string_view text) {
  return lookup<TarnixWidgetAttentionItem::CodingKeys>(schema::kKeys<TarnixWidgetAttentionItem>,
                                                       text);
}
// The privacy table has four entries, so only those four key texts are answered.
template <>
std::optional<TarnixWidgetPrivacySettings::CodingKeys> codingKey(std::string_view text) {
  return lookup<TarnixWidgetPrivacySettings::CodingKeys>(schema::kKeys<TarnixWidgetPrivacySettings>,
                                                         text);
}

}  // namespace tarnix
