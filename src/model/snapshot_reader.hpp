// The strict reader's walk over one document: simdjson's on-demand parser driven by the records'
// field tables. Every byte is judged as JSON (ignored values included), and the first error in
// table order is named with its path. Only the model's reader files include this.
#pragma once

#include <simdjson.h>

#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "model/json_reading.hpp"
#include "model/snapshot_codec.hpp"
#include "model/snapshot_schema.hpp"

namespace tarnix {

// The reader's way to the records' private constructors, which take texts that point into the
// document's shared text buffer.
struct detail::RecordsOverTexts {
  template <class Record, class... Fields>
  static Record make(const SharedTexts& texts, Fields&&... fields) {
    return Record(texts, std::forward<Fields>(fields)...);
  }
};

namespace reading {

using json::Path;
namespace od = simdjson::ondemand;
using platform::foundation::Data;
using platform::foundation::fail;
using schema::Kind;
using schema::Text;

// Nesting deeper than this (the top-level object being level 1) cannot be held: no document of
// the writer comes near it, and the reader's recursion stays well inside any thread's stack.
constexpr int kMaxDepth = 512;

// `rejected`: the document is valid JSON so far but not a snapshot; the record's error says why.
// `malformed`: the bytes are not (or not holdable) JSON; the reader's own error says where, and
// it wins over any rejection, since a document that is not JSON has no values to judge.
enum class Status { ok, rejected, malformed };

// What a field of type T is called in "expected ..., found ..." reasons.
template <class T>
inline constexpr const char* kExpected = "an object";
template <>
inline constexpr const char* kExpected<std::int64_t> = "an integer";
template <>
inline constexpr const char* kExpected<bool> = "a boolean";
template <>
inline constexpr const char* kExpected<Text> = "a string";
template <>
inline constexpr const char* kExpected<Date> = "a date and time string";
template <>
inline constexpr const char* kExpected<UUID> = "a UUID string";
template <>
inline constexpr const char* kExpected<URL> = "a URL string";
template <>
inline constexpr const char* kExpected<Kind> = "a kind string";

// A record's values while it is read: one optional per field, in table order.
template <class Fields>
struct ValuesOf;
template <class... F>
struct ValuesOf<std::tuple<F...>> {
  using type = std::tuple<std::optional<typename F::Value>...>;
};
template <schema::Record R>
using Values = typename ValuesOf<std::remove_cv_t<decltype(schema::Table<R>::fields)>>::type;

class Reader {
 public:
  explicit Reader(std::size_t documentSize) : documentSize_(documentSize) {}

  DecodeError malformedError;

  Status malformed(const Path& path, std::string reason) {
    malformedError = {json::render(path), std::move(reason)};
    return Status::malformed;
  }
  Status malformed(const Path& path, simdjson::error_code code) {
    return malformed(path, json::describe(code));
  }
  static Status reject(DecodeError& error, const Path& path, std::string reason) {
    error = {json::render(path), std::move(reason)};
    return Status::rejected;
  }

  Status typeOf(od::value& value, const Path& path, od::json_type& type) {
    if (auto code = value.type().get(type)) return malformed(path, code);
    return Status::ok;
  }

  // Walks a value that is not converted (an ignored key's, or one of the wrong type) to its
  // end, judging it as JSON: the on-demand parser would otherwise skip it unchecked.
  Status validate(od::value& value, od::json_type type, const Path& path, int depth);

  Status validate(od::value value, const Path& path, int depth) {
    od::json_type type{};
    if (Status s = typeOf(value, path, type); s != Status::ok) return s;
    return validate(value, type, path, depth);
  }

  // Judges the whole of a value of the wrong type, then rejects it by what it is.
  Status wrongType(od::value& value, od::json_type type, const Path& path, int depth,
                   const char* expected, DecodeError& error) {
    if (Status s = validate(value, type, path, depth); s != Status::ok) return s;
    return reject(error, path,
                  std::string("expected ") + expected + ", found " + json::typeName(type));
  }

  // --- conversions; each is called with the value's type, never with null ---

  Status read(od::value& value, od::json_type type, const Path& path, int depth,
              std::optional<std::int64_t>& out, DecodeError& error);
  Status read(od::value& value, od::json_type type, const Path& path, int depth,
              std::optional<bool>& out, DecodeError& error);
  Status read(od::value& value, od::json_type type, const Path& path, int depth,
              std::optional<Text>& out, DecodeError& error);
  Status read(od::value& value, od::json_type type, const Path& path, int depth,
              std::optional<Date>& out, DecodeError& error);
  Status read(od::value& value, od::json_type type, const Path& path, int depth,
              std::optional<UUID>& out, DecodeError& error);
  Status read(od::value& value, od::json_type type, const Path& path, int depth,
              std::optional<URL>& out, DecodeError& error);
  Status read(od::value& value, od::json_type type, const Path& path, int depth,
              std::optional<Kind>& out, DecodeError& error);

  // Reads an array element by element; the first element that fails is the error, and the
  // elements after it are still judged as JSON.
  template <schema::Record R>
  Status read(od::value& value, od::json_type type, const Path& path, int depth,
              std::optional<std::vector<R>>& out, DecodeError& error);

  // Reads one object of a record: every field is walked, known keys are converted (never with
  // null), and the error that wins is the one of the earliest field in table order, as if the
  // fields had been looked up one by one in that order.
  template <schema::Record R>
  Status read(od::value& value, od::json_type type, const Path& path, int depth,
              std::optional<R>& out, DecodeError& error);

  // A field's key as text. A key without escapes is read where it stands (the common case,
  // and no copy); one with escapes is unescaped, and so also checked.
  static simdjson::error_code keyOf(od::field& field, std::string_view& key) {
    const char* start = field.key().raw();
    const char* end = start;
    // Structural indexing has checked that every string is closed.
    while (*end != '"' && *end != '\\') ++end;
    if (*end == '"') {
      key = std::string_view(start, static_cast<std::size_t>(end - start));
      return simdjson::SUCCESS;
    }
    return field.unescaped_key().get(key);
  }

  // Which of a record's keys the field's key is (their count for none), and its text. A key
  // written as the table spells it is recognised where it stands, each comparison against a
  // text whose length is known when compiled; any other is read, unescaped, and looked up again.
  template <schema::Record R>
  static simdjson::error_code lookUp(od::field& field, std::string_view& key, std::size_t& index) {
    constexpr std::size_t N = schema::kFieldCount<R>;
    index = spelledKey<R>(field.key().raw(), std::make_index_sequence<N>());
    if (index < N) {
      key = schema::kKeys<R>[index];
      return simdjson::SUCCESS;
    }
    if (auto code = keyOf(field, key)) return code;
    index = 0;
    while (index < N && schema::kKeys<R>[index] != key) ++index;
    return simdjson::SUCCESS;
  }

  template <schema::Record R, std::size_t... I>
  static std::size_t spelledKey(const char* raw, std::index_sequence<I...>) {
    std::size_t index = sizeof...(I);
    // The raw key runs to its closing quote, and the document's buffer is padded past its end,
    // so each comparison stays inside it.
    static_cast<void>(
        ((raw[schema::kKeys<R>[I].size()] == '"' &&
                  __builtin_memcmp(raw, schema::kKeys<R>[I].data(), schema::kKeys<R>[I].size()) == 0
              ? (index = I, true)
              : false) ||
         ...));
    return index;
  }

 private:
  // A string value's text, unescaped into the parser's scratch space: not yet the record's.
  Status string(od::value& value, od::json_type type, const Path& path, int depth,
                const char* expected, std::string_view& out, DecodeError& error);
  // A text copied into the document's shared text buffer, which the records point into. The
  // buffer is as large as the document: no text is longer unescaped than written.
  Text keep(std::string_view text);

  template <schema::Record R, std::size_t... I>
  Status convert(std::size_t index, Values<R>& values, od::value& v, od::json_type t, const Path& p,
                 int d, DecodeError& e, std::index_sequence<I...>) {
    Status s = Status::ok;
    static_cast<void>(
        ((index == I ? (s = read(v, t, p, d, std::get<I>(values), e), true) : false) || ...));
    return s;
  }

  template <schema::Record R, std::size_t... I>
  R build(Values<R>& values, std::index_sequence<I...>);

  Status tooDeep(const Path& path) {
    return malformed(path, "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
  }

  std::size_t documentSize_;
  std::shared_ptr<char[]> texts_;
  std::size_t textsUsed_ = 0;
};

template <schema::Record R>
Status Reader::read(od::value& value, od::json_type type, const Path& path, int depth,
                    std::optional<std::vector<R>>& out, DecodeError& error) {
  if (type != od::json_type::array) return wrongType(value, type, path, depth, "an array", error);
  if (depth > kMaxDepth) return tooDeep(path);
  od::array array;
  if (auto code = value.get_array().get(array)) return malformed(path, code);
  std::vector<R> elements;
  bool failed = false;
  std::size_t index = 0;
  // One slot for every element, emptied after each: the record is large, and clearing it once per
  // array rather than once per element is measurably cheaper.
  std::optional<R> record;
  for (auto elementResult : array) {
    const Path elementPath = path.element(index++);
    if (auto code = elementResult.error()) return malformed(elementPath, code);
    od::value& element = elementResult.value_unsafe();
    od::json_type elementType{};
    if (Status s = typeOf(element, elementPath, elementType); s != Status::ok) return s;
    if (failed) {
      if (Status s = validate(element, elementType, elementPath, depth + 1); s != Status::ok) {
        return s;
      }
      continue;
    }
    const Status s = read(element, elementType, elementPath, depth + 1, record, error);
    if (s == Status::malformed) return s;
    if (s == Status::rejected) {
      failed = true;
      continue;
    }
    elements.push_back(*std::move(record));
    record.reset();
  }
  if (failed) return Status::rejected;
  out = std::move(elements);
  return Status::ok;
}

template <schema::Record R>
Status Reader::read(od::value& value, od::json_type type, const Path& path, int depth,
                    std::optional<R>& out, DecodeError& error) {
  constexpr std::size_t N = schema::kFieldCount<R>;
  constexpr const auto& keys = schema::kKeys<R>;
  constexpr std::uint32_t optionalFields = schema::kOptionalFields<R>;
  if (type != od::json_type::object) return wrongType(value, type, path, depth, "an object", error);
  if (depth > kMaxDepth) return tooDeep(path);
  od::object object;
  if (auto code = value.get_object().get(object)) return malformed(path, code);

  Values<R> values;
  std::uint32_t seen = 0;
  std::size_t failedField = N;  // the table index of the error held in `error`, if any
  for (auto fieldResult : object) {
    // The field is used where the iterator made it: copying it out, as `get` does, stalled the
    // processor on every field and cost about a third of the whole walk.
    if (auto code = fieldResult.error()) return malformed(path, code);
    od::field& field = fieldResult.value_unsafe();
    std::string_view key;
    std::size_t index = N;
    if (auto code = lookUp<R>(field, key, index)) return malformed(path, code);
    const Path fieldPath = path.child(key);
    od::value& fieldValue = field.value();
    od::json_type fieldType{};
    if (Status s = typeOf(fieldValue, fieldPath, fieldType); s != Status::ok) return s;

    const std::uint32_t bit = index < N ? 1u << index : 0;
    if (index >= failedField || (seen & bit) || fieldType == od::json_type::null) {
      // An ignored key, a field after the one that already failed, a repeated key or a null:
      // its value is still judged as JSON.
      if (Status s = validate(fieldValue, fieldType, fieldPath, depth + 1); s != Status::ok) {
        return s;
      }
      if (index >= N) continue;
      // A repeated key is found at lookup, before its value: it wins over what that value held.
      if ((seen & bit) && index <= failedField) {
        failedField = index;
        reject(error, fieldPath, "duplicate key");
      } else if (!(seen & bit) && index < failedField && !(optionalFields & bit)) {
        failedField = index;
        reject(error, fieldPath, "required key is null");
      }
      seen |= bit;
      continue;
    }
    seen |= bit;
    // A field converted here comes before any that failed, so its error, if any, wins.
    const Status s = convert<R>(index, values, fieldValue, fieldType, fieldPath, depth + 1, error,
                                std::make_index_sequence<N>());
    if (s == Status::malformed) return s;
    if (s == Status::rejected) failedField = index;
  }
  for (std::size_t index = 0; index < failedField; ++index) {
    const std::uint32_t bit = 1u << index;
    if (!(seen & bit) && !(optionalFields & bit)) {
      failedField = index;
      reject(error, path.child(keys[index]), "missing required key");
      break;
    }
  }
  if (failedField != N) return Status::rejected;
  out.emplace(build<R>(values, std::make_index_sequence<N>()));
  return Status::ok;
}

// A field's value as its record's constructor takes it: the value itself when the field is
// required (and so present once read), its optional when it may have none.
template <schema::Record R, std::size_t I, class V>
decltype(auto) argument(V& values) {
  constexpr const auto& field = std::get<I>(schema::Table<R>::fields);
  if constexpr (field.presence == schema::optional) {
    return std::move(std::get<I>(values));
  } else {
    return std::move(*std::get<I>(values));
  }
}

template <schema::Record R, std::size_t... I>
R Reader::build(Values<R>& values, std::index_sequence<I...>) {
  if constexpr (schema::kHasTexts<R>) {
    return detail::RecordsOverTexts::make<R>(texts_, argument<R, I>(values)...);
  } else {
    return R(argument<R, I>(values)...);
  }
}

}  // namespace reading
}  // namespace tarnix
