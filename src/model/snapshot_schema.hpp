// Each record's fields, described once: key text, type, presence and accessor, in field order.
// The coding keys, the reader and the writer all walk these tables, so a field is added, renamed
// or made optional here and nowhere else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/snapshot.hpp"

namespace tarnix::schema {

enum class Presence { required, optional };
inline constexpr Presence required = Presence::required;
inline constexpr Presence optional = Presence::optional;

/// A text of the document; records keep it as a view into their shared text buffer.
using Text = std::string_view;
using Kind = TarnixWidgetAttentionItem::Kind;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct Unwrapped {
  using type = T;
};
template <class T>
struct Unwrapped<std::optional<T>> {
  using type = T;
};

/// One field: its JSON key, its value type `T` (a scalar, `Text`, a nested record or a vector of
/// records), whether it may have no value, and the record's accessor for it.
template <class T, class Record, class Result>
struct Field {
  using Value = T;
  std::string_view key;
  Presence presence;
  Result (Record::*accessor)() const;

  decltype(auto) of(const Record& record) const { return (record.*accessor)(); }
};

/// A field's entry in its record's table. The accessor must give `T`, or an optional `T` for an
/// optional field: a table that says otherwise does not compile.
template <class T, class Record, class Result>
constexpr Field<T, Record, Result> field(std::string_view key, Presence presence,
                                         Result (Record::*accessor)() const) {
  using Plain = std::remove_cvref_t<Result>;
  static_assert(std::is_same_v<typename Unwrapped<Plain>::type, T>,
                "the accessor gives another type than the table says");
  if ((presence == optional) != IsOptional<Plain>::value) {
    throw "an optional field needs an accessor that gives an optional, a required one a value";
  }
  return {key, presence, accessor};
}

/// The table of a record: `fields`, a tuple of `Field`s in field order.
template <class Record>
struct Table;

template <>
struct Table<TarnixWidgetAgentSummary> {
  using R = TarnixWidgetAgentSummary;
  static constexpr auto fields = std::tuple{
      field<UUID>("id", required, &R::id),
      field<Text>("title", required, &R::title),
      field<Text>("status", required, &R::status),
      field<Text>("caption", optional, &R::caption),
      field<Date>("updatedAt", required, &R::updatedAt),
  };
};

template <>
struct Table<TarnixWidgetTodayStats> {
  using R = TarnixWidgetTodayStats;
  static constexpr auto fields = std::tuple{
      field<std::int64_t>("voiceInteractions", required, &R::voiceInteractions),
      field<std::int64_t>("agentTasksCreated", required, &R::agentTasksCreated),
      field<std::int64_t>("agentCompletions", required, &R::agentCompletions),
      field<std::int64_t>("agentFailures", required, &R::agentFailures),
      field<std::int64_t>("logReviewComments", required, &R::logReviewComments),
  };
};

template <>
struct Table<TarnixWidgetAttentionItem> {
  using R = TarnixWidgetAttentionItem;
  static constexpr auto fields = std::tuple{
      field<UUID>("id", required, &R::id),
      field<Kind>("kind", required, &R::kind),
      field<Text>("title", required, &R::title),
      field<Text>("detail", optional, &R::detail),
      field<Date>("createdAt", required, &R::createdAt),
      field<URL>("deepLink", optional, &R::deepLink),
  };
};

template <>
struct Table<TarnixWidgetPrivacySettings> {
  using R = TarnixWidgetPrivacySettings;
  static constexpr auto fields = std::tuple{
      field<bool>("widgetsEnabled", required, &R::widgetsEnabled),
      field<bool>("includesAgentTaskNames", required, &R::includesAgentTaskNames),
      field<bool>("includesMemorySnippets", required, &R::includesMemorySnippets),
      field<bool>("includesFocusedAppContext", required, &R::includesFocusedAppContext),
  };
};

template <>
struct Table<TarnixWidgetSnapshot> {
  using R = TarnixWidgetSnapshot;
  static constexpr auto fields = std::tuple{
      field<std::int64_t>("schemaVersion", required, &R::schemaVersion),
      field<Date>("generatedAt", required, &R::generatedAt),
      field<std::vector<TarnixWidgetAgentSummary>>("activeAgents", required, &R::activeAgents),
      field<TarnixWidgetTodayStats>("todayStats", required, &R::todayStats),
      field<std::vector<TarnixWidgetAttentionItem>>("needsAttention", required, &R::needsAttention),
      field<Text>("latestMemorySummary", optional, &R::latestMemorySummary),
      field<TarnixWidgetPrivacySettings>("privacy", required, &R::privacy),
  };
};

/// Whether `T` is a record with a table (rather than a scalar or a list).
template <class T>
concept Record = requires {
  Table<T>::fields;
};

template <Record R>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<decltype(Table<R>::fields)>;

/// The key texts of a record, in field order.
template <Record R>
inline constexpr auto kKeys = std::apply(
    [](const auto&... fields) {
      return std::array<std::string_view, sizeof...(fields)>{fields.key...};
    },
    Table<R>::fields);

/// One bit per field that may have no value, by its place in the table.
template <Record R>
inline constexpr std::uint32_t kOptionalFields = std::apply(
    [](const auto&... fields) {
      std::uint32_t mask = 0;
      std::uint32_t bit = 1;
      ((mask |= fields.presence == optional ? bit : 0, bit <<= 1), ...);
      return mask;
    },
    Table<R>::fields);

/// Whether any field of the record is a text: such records keep a shared text buffer.
template <Record R>
inline constexpr bool kHasTexts = std::apply(
    [](const auto&... fields) {
      return (std::is_same_v<typename std::remove_cvref_t<decltype(fields)>::Value, Text> || ...);
    },
    Table<R>::fields);

}  // namespace tarnix::schema
