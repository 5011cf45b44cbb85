// The writer's side of the snapshot document: each record as one compact JSON object, its keys
// in the order of its field table, optional fields without a value left out.
#include <charconv>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "model/snapshot_codec.hpp"
#include "model/snapshot_schema.hpp"
#include "platform/foundation/json_text.hpp"

namespace tarnix {

namespace {

using platform::foundation::appendJSONString;

// Builds one compact JSON text in `out`, choosing how to write each value by overload on its type;
// records and vectors call back into these overloads for their elements, so nesting follows the
// data.
class Writer {
 public:
  std::string out;

  void value(std::int64_t number) {
    // 24 bytes hold the longest int64 text, "-9223372036854775808" (20 characters), so `to_chars`
    // cannot run out of room and `result.ptr` marks the end of what it wrote.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
  }
  void value(bool flag) { out += flag ? "true" : "false"; }
  void value(std::string_view text) { appendJSONString(out, text); }
  void value(const Date& date) { appendJSONString(out, platform::foundation::formatRFC3339(date)); }
  void value(const UUID& id) { appendJSONString(out, id.uuidString()); }
  void value(const URL& url) { appendJSONString(out, url.absoluteString()); }
  void value(schema::Kind kind) { appendJSONString(out, rawValue(kind)); }

  template <class T>
  void value(const std::vector<T>& elements) {
    out += '[';
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (i > 0) out += ',';
      value(elements[i]);
    }
    out += ']';
  }

  template <schema::Record R>
  void value(const R& record) {
    out += '{';
    // Shared by every `member` call for this record, so a comma goes only before the second and
    // later keys actually written.
    bool first = true;
    std::apply([&](const auto&... fields) { (member(record, fields, first), ...); },
               schema::Table<R>::fields);
    out += '}';
  }

 private:
  template <class R, class Field>
  void member(const R& record, const Field& field, bool& first) {
    const auto& held = field.of(record);
    // An optional field with no value writes nothing, not even its key or a comma: a snapshot
    // without `latestMemorySummary` goes straight from `needsAttention` to `privacy`.
    if constexpr (schema::IsOptional<std::remove_cvref_t<decltype(held)>>::value) {
      if (!held) return;
      key(field.key, first);
      value(*held);
    } else {
      key(field.key, first);
      value(held);
    }
  }

  void key(std::string_view name, bool& first) {
    if (!first) out += ',';
    first = false;
    appendJSONString(out, name);
    out += ':';
  }
};

template <class T>
std::string encoded(const T& record) {
  Writer writer;
  writer.value(record);
  return std::move(writer.out);
}

}  // namespace

// Each overload writes one record as a whole document; the records nested inside it are written
// inline by the same `Writer`.
std::string encode(const TarnixWidgetSnapshot& snapshot) {
  return encoded(snapshot);
}
std::string encode(const TarnixWidgetAgentSummary& agent) {
  return encoded(agent);
}
std::string encode(const TarnixWidgetTodayStats& stats) {
  return encoded(stats);
}
std::string encode(const TarnixWidgetAttentionItem& item) {
  return encoded(item);
}
std::string encode(const TarnixWidgetPrivacySettings& privacy) {
  return encoded(privacy);
}

}  // namespace tarnix
