// The snapshot document's JSON form: the strict reader, which judges every byte of the document
// (ignored values included) and names where it went wrong, and the writer's compact encoder.
// This is the only file that sees simdjson.
#include "model/snapshot_codec.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "model/coding_key_texts.hpp"

namespace tarnix {

using platform::foundation::Data;
using platform::foundation::fail;

namespace {

namespace od = simdjson::ondemand;
using Kind = TarnixWidgetAttentionItem::Kind;

// Nesting deeper than this (the top-level object being level 1) cannot be held: no document of
// the writer comes near it, and the reader's recursion stays well inside any thread's stack.
constexpr int kMaxDepth = 512;

// ---------------------------------------------------------------------------------------------
// Texts for error reasons

void appendEscaped(std::string& out, std::string_view text);

// A value from the document, quoted and cut short when long, for use inside a reason.
std::string quoted(std::string_view text) {
  constexpr std::size_t kLimit = 64;
  bool cut = false;
  if (text.size() > kLimit) {
    std::size_t end = kLimit;
    // Cut on a character boundary, never inside a UTF-8 sequence.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end);
    cut = true;
  }
  std::string out = "\"";
  appendEscaped(out, text);
  out += cut ? "\"..." : "\"";
  return out;
}

std::string numberText(std::string_view token) {
  constexpr std::size_t kLimit = 40;
  return token.size() > kLimit ? std::string(token.substr(0, kLimit)) + "..." : std::string(token);
}

const char* typeName(od::json_type type) {
  switch (type) {
    case od::json_type::array:
      return "an array";
    case od::json_type::object:
      return "an object";
    case od::json_type::number:
      return "a number";
    case od::json_type::string:
      return "a string";
    case od::json_type::boolean:
      return "a boolean";
    case od::json_type::null:
      return "null";
  }
  return "a value";
}

std::string describe(simdjson::error_code code) {
  switch (code) {
    case simdjson::EMPTY:
      return "empty document";
    case simdjson::UTF8_ERROR:
      return "invalid UTF-8";
    case simdjson::UNCLOSED_STRING:
      return "not valid JSON: unclosed string";
    case simdjson::UNESCAPED_CHARS:
      return "not valid JSON: control character inside a string";
    case simdjson::STRING_ERROR:
      return "not valid JSON: invalid escape in a string";
    case simdjson::INCOMPLETE_ARRAY_OR_OBJECT:
      return "not valid JSON: unclosed array or object";
    case simdjson::NUMBER_ERROR:
      return "not valid JSON: malformed number";
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR:
      return "not valid JSON: malformed literal";
    case simdjson::TAPE_ERROR:
    case simdjson::INCORRECT_TYPE:
      return "not valid JSON: a comma, colon, bracket or brace is missing or out of place";
    case simdjson::DEPTH_ERROR:
      return "nesting deeper than the reader holds";
    case simdjson::CAPACITY:
    case simdjson::MEMALLOC:
      return "document larger than the reader holds";
    default:
      return std::string("not valid JSON: ") + simdjson::error_message(code);
  }
}

// ---------------------------------------------------------------------------------------------
// Where the reader is: a chain of steps from the top-level value, rendered only on error.

struct Path {
  enum class Step { root, key, index };
  const Path* parent = nullptr;
  Step step = Step::root;
  std::string_view key{};
  std::size_t index = 0;

  Path child(std::string_view name) const { return {this, Step::key, name, 0}; }
  Path element(std::size_t i) const { return {this, Step::index, {}, i}; }
};

bool isIdentifier(std::string_view key) {
  if (key.empty()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

void appendPath(std::string& out, const Path& path) {
  if (path.parent != nullptr) appendPath(out, *path.parent);
  switch (path.step) {
    case Path::Step::root:
      out += '$';
      break;
    case Path::Step::key:
      if (isIdentifier(path.key)) {
        out += '.';
        out += path.key;
      } else {
        out += "[\"";
        appendEscaped(out, path.key);
        out += "\"]";
      }
      break;
    case Path::Step::index:
      out += '[';
      out += std::to_string(path.index);
      out += ']';
      break;
  }
}

std::string render(const Path& path) {
  std::string out;
  appendPath(out, path);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Tokens judged from their text

std::string_view trimmed(std::string_view token) {
  // simdjson hands a scalar's token with the blanks that follow it.
  while (!token.empty()) {
    const char c = token.back();
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    token.remove_suffix(1);
  }
  return token;
}

constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The number grammar of RFC 8259, exactly.
bool isJSONNumber(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  if (i < n && t[i] == '-') ++i;
  if (i == n) return false;
  if (t[i] == '0') {
    ++i;
  } else if (t[i] >= '1' && t[i] <= '9') {
    while (i < n && isDigit(t[i])) ++i;
  } else {
    return false;
  }
  if (i < n && t[i] == '.') {
    ++i;
    const std::size_t start = i;
    while (i < n && isDigit(t[i])) ++i;
    if (i == start) return false;
  }
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < n && isDigit(t[i])) ++i;
    if (i == start) return false;
  }
  return i == n;
}

enum class IntegerText { whole, fractional, outOfRange };

// Whether a valid JSON number names a whole value in the signed 64-bit range, decided from its
// digits alone: through a double, 4.0000000000000000001 would pass for 4.
IntegerText exactInteger(std::string_view t, std::int64_t& out) {
  std::size_t i = 0;
  const bool negative = t[0] == '-';
  if (negative) ++i;
  const std::size_t intStart = i;
  while (i < t.size() && isDigit(t[i])) ++i;
  const std::size_t intEnd = i;
  std::size_t fracStart = i, fracEnd = i;
  if (i < t.size() && t[i] == '.') {
    fracStart = ++i;
    while (i < t.size() && isDigit(t[i])) ++i;
    fracEnd = i;
  }
  std::int64_t exponent = 0;
  if (i < t.size()) {  // 'e' or 'E'
    ++i;
    bool negativeExponent = false;
    if (t[i] == '+' || t[i] == '-') negativeExponent = t[i++] == '-';
    constexpr std::int64_t kSaturated = 1'000'000'000'000'000;  // far past any digit count
    for (; i < t.size(); ++i) {
      if (exponent < kSaturated) exponent = exponent * 10 + (t[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }

  // The digits of the integer and the fraction read as one string D: value = D * 10^scale.
  const std::size_t intCount = intEnd - intStart;
  const std::size_t total = intCount + (fracEnd - fracStart);
  const auto digitAt = [&](std::size_t k) {
    return k < intCount ? t[intStart + k] : t[fracStart + (k - intCount)];
  };
  std::size_t first = 0;
  while (first < total && digitAt(first) == '0') ++first;
  if (first == total) {
    out = 0;  // -0 is 0
    return IntegerText::whole;
  }
  std::size_t last = total - 1;
  while (digitAt(last) == '0') --last;
  const std::int64_t scale = exponent - static_cast<std::int64_t>(fracEnd - fracStart) +
                             static_cast<std::int64_t>(total - 1 - last);
  if (scale < 0) return IntegerText::fractional;
  const auto significant = static_cast<std::int64_t>(last - first + 1);
  if (significant + scale > 19) return IntegerText::outOfRange;
  std::uint64_t magnitude = 0;  // below 10^19, so it fits
  for (std::size_t k = first; k <= last; ++k) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(digitAt(k) - '0');
  }
  for (std::int64_t k = 0; k < scale; ++k) magnitude *= 10;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > kMax + 1) return IntegerText::outOfRange;
    out = magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                : -static_cast<std::int64_t>(magnitude);
  } else {
    if (magnitude > kMax) return IntegerText::outOfRange;
    out = static_cast<std::int64_t>(magnitude);
  }
  return IntegerText::whole;
}

// A field's key as text. A key without escapes is read where it stands (the common case, and
// no copy); one with escapes is unescaped, and so also checked.
simdjson::error_code keyOf(od::field& field, std::string_view& key) {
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

// ---------------------------------------------------------------------------------------------
// The reader

// `rejected`: the document is valid JSON so far but not a snapshot; the record's error says why.
// `malformed`: the bytes are not (or not holdable) JSON; the reader's own error says where, and
// it wins over any rejection, since a document that is not JSON has no values to judge.
enum class Status { ok, rejected, malformed };

class Reader {
 public:
  DecodeError malformedError;

  Status malformed(const Path& path, std::string reason) {
    malformedError = {render(path), std::move(reason)};
    return Status::malformed;
  }
  Status malformed(const Path& path, simdjson::error_code code) {
    return malformed(path, describe(code));
  }
  static Status reject(DecodeError& error, const Path& path, std::string reason) {
    error = {render(path), std::move(reason)};
    return Status::rejected;
  }

  Status typeOf(od::value& value, const Path& path, od::json_type& type) {
    if (auto code = value.type().get(type)) return malformed(path, code);
    return Status::ok;
  }

  // Walks a value that is not converted (an ignored key's, or one of the wrong type) to its
  // end, judging it as JSON: the on-demand parser would otherwise skip it unchecked.
  Status validate(od::value& value, od::json_type type, const Path& path, int depth) {
    switch (type) {
      case od::json_type::object: {
        if (depth > kMaxDepth) return tooDeep(path);
        od::object object;
        if (auto code = value.get_object().get(object)) return malformed(path, code);
        for (auto fieldResult : object) {
          od::field field;
          if (auto code = std::move(fieldResult).get(field)) return malformed(path, code);
          std::string_view key;
          if (auto code = keyOf(field, key)) return malformed(path, code);
          const Path fieldPath = path.child(key);
          if (Status s = validate(field.value(), fieldPath, depth + 1); s != Status::ok) return s;
        }
        return Status::ok;
      }
      case od::json_type::array: {
        if (depth > kMaxDepth) return tooDeep(path);
        od::array array;
        if (auto code = value.get_array().get(array)) return malformed(path, code);
        std::size_t index = 0;
        for (auto elementResult : array) {
          const Path elementPath = path.element(index++);
          od::value element;
          if (auto code = std::move(elementResult).get(element)) {
            return malformed(elementPath, code);
          }
          if (Status s = validate(element, elementPath, depth + 1); s != Status::ok) return s;
        }
        return Status::ok;
      }
      case od::json_type::string: {
        std::string_view text;
        if (auto code = value.get_string().get(text)) return malformed(path, code);
        return Status::ok;
      }
      case od::json_type::number:
        if (!isJSONNumber(trimmed(value.raw_json_token()))) {
          return malformed(path, simdjson::NUMBER_ERROR);
        }
        return Status::ok;
      case od::json_type::boolean: {
        const std::string_view token = trimmed(value.raw_json_token());
        if (token != "true" && token != "false") return malformed(path, simdjson::T_ATOM_ERROR);
        return Status::ok;
      }
      case od::json_type::null:
        if (trimmed(value.raw_json_token()) != "null") {
          return malformed(path, simdjson::N_ATOM_ERROR);
        }
        return Status::ok;
    }
    return malformed(path, simdjson::TAPE_ERROR);
  }

  Status validate(od::value value, const Path& path, int depth) {
    od::json_type type{};
    if (Status s = typeOf(value, path, type); s != Status::ok) return s;
    return validate(value, type, path, depth);
  }

  // Judges the whole of a value of the wrong type, then rejects it by what it is.
  Status wrongType(od::value& value, od::json_type type, const Path& path, int depth,
                   const char* expected, DecodeError& error) {
    if (Status s = validate(value, type, path, depth); s != Status::ok) return s;
    return reject(error, path, std::string("expected ") + expected + ", found " + typeName(type));
  }

  // --- scalar conversions; each is called with the value's type, never with null ---

  Status readInteger(od::value& value, od::json_type type, const Path& path, int depth,
                     std::int64_t& out, DecodeError& error) {
    if (type != od::json_type::number) {
      return wrongType(value, type, path, depth, "an integer", error);
    }
    const std::string_view token = trimmed(value.raw_json_token());
    if (!isJSONNumber(token)) return malformed(path, simdjson::NUMBER_ERROR);
    switch (exactInteger(token, out)) {
      case IntegerText::whole:
        return Status::ok;
      case IntegerText::fractional:
        return reject(error, path, numberText(token) + " is not a whole number");
      case IntegerText::outOfRange:
        return reject(error, path, numberText(token) + " is outside the signed 64-bit range");
    }
    return Status::ok;
  }

  Status readBool(od::value& value, od::json_type type, const Path& path, int depth, bool& out,
                  DecodeError& error) {
    if (type != od::json_type::boolean) {
      return wrongType(value, type, path, depth, "a boolean", error);
    }
    const std::string_view token = trimmed(value.raw_json_token());
    if (token == "true") {
      out = true;
    } else if (token == "false") {
      out = false;
    } else {
      return malformed(path, simdjson::T_ATOM_ERROR);
    }
    return Status::ok;
  }

  Status readString(od::value& value, od::json_type type, const Path& path, int depth,
                    const char* expected, std::string_view& out, DecodeError& error) {
    if (type != od::json_type::string) return wrongType(value, type, path, depth, expected, error);
    // A string without escapes is its own text: read it where it stands in the document.
    // The token is the quoted string and the blanks after it, and structural indexing has
    // already checked its bytes (UTF-8, no raw control characters, closed).
    const std::string_view token = trimmed(value.raw_json_token());
    if (token.size() >= 2 && std::memchr(token.data(), '\\', token.size()) == nullptr) {
      out = token.substr(1, token.size() - 2);
      // The string must be consumed here: skipped, a string followed by ':' would be taken for
      // a key, and the stray colon would go unnoticed.
      simdjson::ondemand::raw_json_string raw;
      if (auto code = value.get_raw_json_string().get(raw)) return malformed(path, code);
      return Status::ok;
    }
    if (auto code = value.get_string().get(out)) return malformed(path, code);
    return Status::ok;
  }

  Status readText(od::value& value, od::json_type type, const Path& path, int depth,
                  std::optional<std::string>& out, DecodeError& error) {
    std::string_view text;
    if (Status s = readString(value, type, path, depth, "a string", text, error); s != Status::ok) {
      return s;
    }
    out.emplace(text);
    return Status::ok;
  }

  Status readTimestamp(od::value& value, od::json_type type, const Path& path, int depth,
                       std::optional<Date>& out, DecodeError& error) {
    std::string_view text;
    if (Status s = readString(value, type, path, depth, "a date and time string", text, error);
        s != Status::ok) {
      return s;
    }
    auto date = platform::foundation::parseRFC3339(text);
    if (!date) return reject(error, path, date.error());
    out = *date;
    return Status::ok;
  }

  Status readUUID(od::value& value, od::json_type type, const Path& path, int depth,
                  std::optional<UUID>& out, DecodeError& error) {
    std::string_view text;
    if (Status s = readString(value, type, path, depth, "a UUID string", text, error);
        s != Status::ok) {
      return s;
    }
    out = UUID::parse(text);
    if (!out) return reject(error, path, quoted(text) + " is not a UUID");
    return Status::ok;
  }

  Status readURL(od::value& value, od::json_type type, const Path& path, int depth,
                 std::optional<URL>& out, DecodeError& error) {
    std::string_view text;
    if (Status s = readString(value, type, path, depth, "a URL string", text, error);
        s != Status::ok) {
      return s;
    }
    if (text.empty()) return reject(error, path, "an empty string is not a URL");
    out = URL::parse(text);
    if (!out) return reject(error, path, quoted(text) + " is not a URL reference");
    return Status::ok;
  }

  Status readKind(od::value& value, od::json_type type, const Path& path, int depth,
                  std::optional<Kind>& out, DecodeError& error) {
    std::string_view text;
    if (Status s = readString(value, type, path, depth, "a kind string", text, error);
        s != Status::ok) {
      return s;
    }
    out = kindFromRawValue(text);
    if (!out) return reject(error, path, quoted(text) + " is not a kind");
    return Status::ok;
  }

  // --- records ---

  // Reads one object of a record: every field is walked, known keys are handed to `convert`
  // (never with null), and the error that wins is the one of the earliest field in table
  // order, as if the fields had been looked up one by one in that order.
  template <std::size_t N, class Convert>
  Status readRecord(od::value& value, const Path& path, int depth,
                    const std::array<std::string_view, N>& keys, std::uint32_t optionalFields,
                    DecodeError& error, Convert&& convert) {
    od::json_type type{};
    if (Status s = typeOf(value, path, type); s != Status::ok) return s;
    if (type != od::json_type::object) {
      return wrongType(value, type, path, depth, "an object", error);
    }
    if (depth > kMaxDepth) return tooDeep(path);
    od::object object;
    if (auto code = value.get_object().get(object)) return malformed(path, code);

    std::uint32_t seen = 0;
    std::size_t failedField = N;  // the table index of the error held in `error`, if any
    for (auto fieldResult : object) {
      od::field field;
      if (auto code = std::move(fieldResult).get(field)) return malformed(path, code);
      std::string_view key;
      if (auto code = keyOf(field, key)) return malformed(path, code);
      const Path fieldPath = path.child(key);
      od::value fieldValue = field.value();
      od::json_type fieldType{};
      if (Status s = typeOf(fieldValue, fieldPath, fieldType); s != Status::ok) return s;

      std::size_t index = 0;
      while (index < N && keys[index] != key) ++index;
      const std::uint32_t bit = 1u << index;
      const bool convertible = index < failedField && !(seen & bit);
      if (!convertible) {
        // An ignored key, a field after the one that already failed, or a repeated key: its
        // value is still judged as JSON.
        if (Status s = validate(fieldValue, fieldType, fieldPath, depth + 1); s != Status::ok) {
          return s;
        }
        // A repeated key is found at lookup, before its value: it wins over what that value
        // held.
        if (index < N && (seen & bit) && index <= failedField) {
          failedField = index;
          reject(error, fieldPath, "duplicate key");
        }
        seen |= index < N ? bit : 0;
        continue;
      }
      seen |= bit;
      if (fieldType == od::json_type::null) {
        if (Status s = validate(fieldValue, fieldType, fieldPath, depth + 1); s != Status::ok) {
          return s;
        }
        if (!(optionalFields & bit)) {
          failedField = index;
          reject(error, fieldPath, "required key is null");
        }
        continue;
      }
      DecodeError fieldError;
      const Status s = convert(index, fieldValue, fieldType, fieldPath, depth + 1, fieldError);
      if (s == Status::malformed) return s;
      if (s == Status::rejected) {
        failedField = index;
        error = std::move(fieldError);
      }
    }
    for (std::size_t index = 0; index < failedField; ++index) {
      const std::uint32_t bit = 1u << index;
      if (!(seen & bit) && !(optionalFields & bit)) {
        failedField = index;
        reject(error, path.child(keys[index]), "missing required key");
        break;
      }
    }
    return failedField == N ? Status::ok : Status::rejected;
  }

  // Reads an array element by element into `out`; the first element that fails is the error,
  // and the elements after it are still judged as JSON.
  template <class T, class ReadElement>
  Status readArray(od::value& value, od::json_type type, const Path& path, int depth,
                   std::vector<T>& out, DecodeError& error, ReadElement&& readElement) {
    if (type != od::json_type::array) return wrongType(value, type, path, depth, "an array", error);
    if (depth > kMaxDepth) return tooDeep(path);
    od::array array;
    if (auto code = value.get_array().get(array)) return malformed(path, code);
    bool failed = false;
    std::size_t index = 0;
    for (auto elementResult : array) {
      const Path elementPath = path.element(index++);
      od::value element;
      if (auto code = std::move(elementResult).get(element)) return malformed(elementPath, code);
      if (failed) {
        if (Status s = validate(element, elementPath, depth + 1); s != Status::ok) return s;
        continue;
      }
      const Status s = readElement(element, elementPath, depth + 1, out, error);
      if (s == Status::malformed) return s;
      if (s == Status::rejected) failed = true;
    }
    return failed ? Status::rejected : Status::ok;
  }

  Status readAgent(od::value& value, const Path& path, int depth,
                   std::vector<TarnixWidgetAgentSummary>& out, DecodeError& error) {
    using Key = TarnixWidgetAgentSummary::CodingKeys;
    static constexpr const auto& kKeys = detail::kAgentKeys;
    std::optional<UUID> id;
    std::optional<std::string> title, status, caption;
    std::optional<Date> updatedAt;
    const Status s = readRecord(value, path, depth, kKeys, optionalField(Key::caption), error,
                                [&](std::size_t index, od::value& v, od::json_type t, const Path& p,
                                    int d, DecodeError& e) {
                                  switch (static_cast<Key>(index)) {
                                    case Key::id:
                                      return readUUID(v, t, p, d, id, e);
                                    case Key::title:
                                      return readText(v, t, p, d, title, e);
                                    case Key::status:
                                      return readText(v, t, p, d, status, e);
                                    case Key::caption:
                                      return readText(v, t, p, d, caption, e);
                                    case Key::updatedAt:
                                      return readTimestamp(v, t, p, d, updatedAt, e);
                                  }
                                  return Status::ok;
                                });
    if (s != Status::ok) return s;
    out.emplace_back(*id, std::move(*title), std::move(*status), std::move(caption), *updatedAt);
    return Status::ok;
  }

  Status readTodayStats(od::value& value, const Path& path, int depth,
                        std::optional<TarnixWidgetTodayStats>& out, DecodeError& error) {
    static constexpr const auto& kKeys = detail::kTodayStatsKeys;
    std::array<std::int64_t, 5> counters{};
    const Status s =
        readRecord(value, path, depth, kKeys, 0, error,
                   [&](std::size_t index, od::value& v, od::json_type t, const Path& p, int d,
                       DecodeError& e) { return readInteger(v, t, p, d, counters[index], e); });
    if (s != Status::ok) return s;
    out.emplace(counters[0], counters[1], counters[2], counters[3], counters[4]);
    return Status::ok;
  }

  Status readAttentionItem(od::value& value, const Path& path, int depth,
                           std::vector<TarnixWidgetAttentionItem>& out, DecodeError& error) {
    using Key = TarnixWidgetAttentionItem::CodingKeys;
    static constexpr const auto& kKeys = detail::kAttentionKeys;
    std::optional<UUID> id;
    std::optional<Kind> kind;
    std::optional<std::string> title, detail;
    std::optional<Date> createdAt;
    std::optional<URL> deepLink;
    const Status s = readRecord(value, path, depth, kKeys,
                                optionalField(Key::detail) | optionalField(Key::deepLink), error,
                                [&](std::size_t index, od::value& v, od::json_type t, const Path& p,
                                    int d, DecodeError& e) {
                                  switch (static_cast<Key>(index)) {
                                    case Key::id:
                                      return readUUID(v, t, p, d, id, e);
                                    case Key::kind:
                                      return readKind(v, t, p, d, kind, e);
                                    case Key::title:
                                      return readText(v, t, p, d, title, e);
                                    case Key::detail:
                                      return readText(v, t, p, d, detail, e);
                                    case Key::createdAt:
                                      return readTimestamp(v, t, p, d, createdAt, e);
                                    case Key::deepLink:
                                      return readURL(v, t, p, d, deepLink, e);
                                  }
                                  return Status::ok;
                                });
    if (s != Status::ok) return s;
    out.emplace_back(*id, *kind, std::move(*title), std::move(detail), *createdAt,
                     std::move(deepLink));
    return Status::ok;
  }

  Status readPrivacy(od::value& value, const Path& path, int depth,
                     std::optional<TarnixWidgetPrivacySettings>& out, DecodeError& error) {
    static constexpr const auto& kKeys = detail::kPrivacyKeys;
    std::array<bool, 4> switches{};
    const Status s =
        readRecord(value, path, depth, kKeys, 0, error,
                   [&](std::size_t index, od::value& v, od::json_type t, const Path& p, int d,
                       DecodeError& e) { return readBool(v, t, p, d, switches[index], e); });
    if (s != Status::ok) return s;
    out.emplace(switches[0], switches[1], switches[2], switches[3]);
    return Status::ok;
  }

  Status readSnapshot(od::value& value, const Path& path, std::optional<TarnixWidgetSnapshot>& out,
                      DecodeError& error) {
    using Key = TarnixWidgetSnapshot::CodingKeys;
    static constexpr const auto& kKeys = detail::kSnapshotKeys;
    std::int64_t schemaVersion = 0;
    std::optional<Date> generatedAt;
    std::vector<TarnixWidgetAgentSummary> activeAgents;
    std::optional<TarnixWidgetTodayStats> todayStats;
    std::vector<TarnixWidgetAttentionItem> needsAttention;
    std::optional<std::string> latestMemorySummary;
    std::optional<TarnixWidgetPrivacySettings> privacy;
    const Status s = readRecord(
        value, path, 1, kKeys, optionalField(Key::latestMemorySummary), error,
        [&](std::size_t index, od::value& v, od::json_type t, const Path& p, int d,
            DecodeError& e) {
          switch (static_cast<Key>(index)) {
            case Key::schemaVersion:
              return readInteger(v, t, p, d, schemaVersion, e);
            case Key::generatedAt:
              return readTimestamp(v, t, p, d, generatedAt, e);
            case Key::activeAgents:
              return readArray(v, t, p, d, activeAgents, e,
                               [this](od::value& ev, const Path& ep, int ed,
                                      std::vector<TarnixWidgetAgentSummary>& eo,
                                      DecodeError& ee) { return readAgent(ev, ep, ed, eo, ee); });
            case Key::todayStats:
              return readTodayStats(v, p, d, todayStats, e);
            case Key::needsAttention:
              return readArray(v, t, p, d, needsAttention, e,
                               [this](od::value& ev, const Path& ep, int ed,
                                      std::vector<TarnixWidgetAttentionItem>& eo, DecodeError& ee) {
                                 return readAttentionItem(ev, ep, ed, eo, ee);
                               });
            case Key::latestMemorySummary:
              return readText(v, t, p, d, latestMemorySummary, e);
            case Key::privacy:
              return readPrivacy(v, p, d, privacy, e);
          }
          return Status::ok;
        });
    if (s != Status::ok) return s;
    out.emplace(schemaVersion, *generatedAt, std::move(activeAgents), *todayStats,
                std::move(needsAttention), std::move(latestMemorySummary), *privacy);
    return Status::ok;
  }

 private:
  template <class Key>
  static constexpr std::uint32_t optionalField(Key key) {
    return 1u << static_cast<unsigned>(key);
  }

  Status tooDeep(const Path& path) {
    return malformed(path, "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
  }
};

constexpr const char* kTrailingContent = "not valid JSON: unexpected content after the document";

// Judges a top-level value that is not an object or an array, so that a document that is not
// JSON at all is reported as such before it is rejected for not being an object.
Status validateRootScalar(Reader& reader, od::document& document, od::json_type type,
                          const Path& root, const char* end) {
  std::string_view token;
  if (auto code = document.raw_json_token().get(token)) return reader.malformed(root, code);
  // The token runs on over the blanks after it, so a lone value reaches the end of the bytes.
  if (token.data() + token.size() != end) return reader.malformed(root, kTrailingContent);
  if (type == od::json_type::string) {
    std::string_view text;
    if (auto code = document.get_string().get(text)) return reader.malformed(root, code);
    return Status::ok;
  }
  token = trimmed(token);
  const bool valid = type == od::json_type::number    ? isJSONNumber(token)
                     : type == od::json_type::boolean ? token == "true" || token == "false"
                                                      : token == "null";
  return valid ? Status::ok : reader.malformed(root, simdjson::TAPE_ERROR);
}

// The exact reader: every rule, every error with its path. `bytes` starts after any byte-order
// mark.
DecodeResult decodeExactly(const std::uint8_t* bytes, std::size_t count, std::size_t capacity) {
  const Path root;
  od::parser parser;
  od::document document;
  if (auto code = parser.iterate(bytes, count, capacity).get(document)) {
    return fail(DecodeError{"$", describe(code)});
  }

  Reader reader;
  od::json_type type{};
  if (auto code = document.type().get(type)) return fail(DecodeError{"$", describe(code)});

  std::optional<TarnixWidgetSnapshot> snapshot;
  DecodeError error;
  Status status = Status::ok;
  if (type == od::json_type::object || type == od::json_type::array) {
    od::value value;
    if (auto code = document.get_value().get(value)) return fail(DecodeError{"$", describe(code)});
    status = reader.readSnapshot(value, root, snapshot, error);
    if (status == Status::malformed) return fail(std::move(reader.malformedError));
    // Once the top-level value is read, any further token is content after the document.
    const char* trailing = nullptr;
    if (document.current_location().get(trailing) == simdjson::SUCCESS) {
      return fail(DecodeError{"$", kTrailingContent});
    }
  } else {
    status = validateRootScalar(reader, document, type, root,
                                reinterpret_cast<const char*>(bytes) + count);
    if (status == Status::malformed) return fail(std::move(reader.malformedError));
    status =
        Reader::reject(error, root, std::string("expected an object, found ") + typeName(type));
  }
  if (status == Status::rejected) return fail(std::move(error));
  return *std::move(snapshot);
}

// ---------------------------------------------------------------------------------------------
// The quick reader: simdjson's tree, which judges every byte as JSON on its own, walked into
// records. It only ever accepts: anything unusual (a rule broken, a number that is not a plain
// integer literal, a document the tree cannot hold) hands the document to the exact reader,
// which then decides and names the error. So both readers accept the same documents and give
// the same snapshots.

namespace dom = simdjson::dom;

// The tree is held to less nesting than the exact reader allows, so that it never accepts what
// that reader would refuse as too deep.
constexpr std::size_t kQuickMaxDepth = kMaxDepth - 12;

// Above this size a thread's parser gives its buffers back after each document instead of
// keeping them for the next one.
constexpr std::size_t kKeptCapacity = std::size_t{8} << 20;

}  // namespace

// The quick reader's way to the records' private constructors, which take texts that point into
// a shared buffer.
struct detail::RecordsOverTexts {
  template <class Record, class... Fields>
  static Record make(const SharedTexts& texts, Fields&&... fields) {
    return Record(texts, std::forward<Fields>(fields)...);
  }
};

namespace {

class QuickReader {
 public:
  /// Reads over a tree whose strings live in `texts`' buffer: the records point into it.
  explicit QuickReader(SharedTexts texts) : texts_(std::move(texts)) {}

  [[gnu::flatten]] std::optional<TarnixWidgetSnapshot> read(dom::element root) {
    dom::object object;
    if (root.get_object().get(object)) return std::nullopt;
    std::int64_t schemaVersion = 0;
    std::optional<Date> generatedAt;
    std::vector<TarnixWidgetAgentSummary> activeAgents;
    std::optional<TarnixWidgetTodayStats> todayStats;
    std::vector<TarnixWidgetAttentionItem> needsAttention;
    std::optional<std::string_view> latestMemorySummary;
    std::optional<TarnixWidgetPrivacySettings> privacy;
    static constexpr const auto& kKeys = detail::kSnapshotKeys;
    const bool ok = fields<kKeys>(object, 1u << 5, [&](std::size_t index, dom::element value) {
      switch (index) {
        case 0:
          return integer(value, schemaVersion);
        case 1:
          return timestamp(value, generatedAt);
        case 2:
          return array(value, activeAgents, [&](dom::element e) { return agent(e, activeAgents); });
        case 3:
          return stats(value, todayStats);
        case 4:
          return array(value, needsAttention,
                       [&](dom::element e) { return attentionItem(e, needsAttention); });
        case 5:
          return text(value, latestMemorySummary);
        case 6:
          return switches(value, privacy);
      }
      return false;
    });
    if (!ok) return std::nullopt;
    return detail::RecordsOverTexts::make<TarnixWidgetSnapshot>(
        texts_, schemaVersion, *generatedAt, std::move(activeAgents), *todayStats,
        std::move(needsAttention), latestMemorySummary, *privacy);
  }

 private:
  // Which of `Keys` the key is (their count when none): each comparison against a key text
  // known when compiled, so that it is a few word comparisons rather than a call.
  template <const auto& Keys, std::size_t... I>
  static std::size_t keyIndex(std::string_view key, std::index_sequence<I...>) {
    std::size_t index = sizeof...(I);
    static_cast<void>(((key.size() == Keys[I].size() &&
                                __builtin_memcmp(key.data(), Keys[I].data(), Keys[I].size()) == 0
                            ? (index = I, true)
                            : false) ||
                       ...));
    return index;
  }

  // Every required key present once and not null, no known key twice; `convert` is called for
  // each known key whose value is not null.
  template <const auto& Keys, class Convert>
  static bool fields(dom::object object, std::uint32_t optionalFields, Convert&& convert) {
    constexpr std::size_t N = std::tuple_size_v<std::remove_cvref_t<decltype(Keys)>>;
    std::uint32_t seen = 0;
    for (const dom::key_value_pair field : object) {
      const std::size_t index = keyIndex<Keys>(field.key, std::make_index_sequence<N>());
      if (index == N) continue;
      const std::uint32_t bit = 1u << index;
      if (seen & bit) return false;
      seen |= bit;
      if (field.value.is_null()) {
        if (!(optionalFields & bit)) return false;
        continue;
      }
      if (!convert(index, field.value)) return false;
    }
    const std::uint32_t all = (N == 32 ? 0 : (1u << N)) - 1;
    return (seen | optionalFields) == all;
  }

  template <class T, class Element>
  static bool array(dom::element value, std::vector<T>& out, Element&& element) {
    dom::array elements;
    if (value.get_array().get(elements)) return false;
    // The tree knows the count (up to 2^24 - 1, beyond it a lower bound): one allocation.
    out.reserve(elements.size());
    for (const dom::element e : elements) {
      if (!element(e)) return false;
    }
    return true;
  }

  static bool integer(dom::element value, std::int64_t& out) {
    // Only a plain integer literal is held as INT64; "4.0", "1e2" or a number past the range
    // are for the exact reader, which judges them from their text.
    if (value.type() != dom::element_type::INT64) return false;
    out = value.get_int64().value_unsafe();
    return true;
  }

  static bool boolean(dom::element value, bool& out) { return !value.get_bool().get(out); }

  static bool string(dom::element value, std::string_view& out) {
    return !value.get_string().get(out);
  }

  static bool text(dom::element value, std::optional<std::string_view>& out) {
    std::string_view s;
    if (!string(value, s)) return false;
    out = s;
    return true;
  }

  static bool timestamp(dom::element value, std::optional<Date>& out) {
    std::string_view s;
    if (!string(value, s)) return false;
    auto date = platform::foundation::parseRFC3339(s);
    if (!date) return false;
    out = *date;
    return true;
  }

  static bool uuid(dom::element value, std::optional<UUID>& out) {
    std::string_view s;
    if (!string(value, s)) return false;
    out = UUID::parse(s);
    return out.has_value();
  }

  static bool url(dom::element value, std::optional<URL>& out) {
    std::string_view s;
    if (!string(value, s) || s.empty()) return false;
    out = URL::parse(s);
    return out.has_value();
  }

  static bool kind(dom::element value, std::optional<Kind>& out) {
    std::string_view s;
    if (!string(value, s)) return false;
    out = kindFromRawValue(s);
    return out.has_value();
  }

  bool agent(dom::element value, std::vector<TarnixWidgetAgentSummary>& out) const {
    dom::object object;
    if (value.get_object().get(object)) return false;
    static constexpr const auto& kKeys = detail::kAgentKeys;
    std::optional<UUID> id;
    std::optional<std::string_view> title, status, caption;
    std::optional<Date> updatedAt;
    const bool ok = fields<kKeys>(object, 1u << 3, [&](std::size_t index, dom::element v) {
      switch (index) {
        case 0:
          return uuid(v, id);
        case 1:
          return text(v, title);
        case 2:
          return text(v, status);
        case 3:
          return text(v, caption);
        case 4:
          return timestamp(v, updatedAt);
      }
      return false;
    });
    if (!ok) return false;
    out.push_back(detail::RecordsOverTexts::make<TarnixWidgetAgentSummary>(
        texts_, *id, *title, *status, caption, *updatedAt));
    return true;
  }

  static bool stats(dom::element value, std::optional<TarnixWidgetTodayStats>& out) {
    dom::object object;
    if (value.get_object().get(object)) return false;
    static constexpr const auto& kKeys = detail::kTodayStatsKeys;
    std::array<std::int64_t, 5> counters{};
    if (!fields<kKeys>(object, 0, [&](std::size_t index, dom::element v) {
          return integer(v, counters[index]);
        })) {
      return false;
    }
    out.emplace(counters[0], counters[1], counters[2], counters[3], counters[4]);
    return true;
  }

  bool attentionItem(dom::element value, std::vector<TarnixWidgetAttentionItem>& out) const {
    dom::object object;
    if (value.get_object().get(object)) return false;
    static constexpr const auto& kKeys = detail::kAttentionKeys;
    std::optional<UUID> id;
    std::optional<Kind> itemKind;
    std::optional<std::string_view> title, detail;
    std::optional<Date> createdAt;
    std::optional<URL> deepLink;
    const bool ok =
        fields<kKeys>(object, (1u << 3) | (1u << 5), [&](std::size_t index, dom::element v) {
          switch (index) {
            case 0:
              return uuid(v, id);
            case 1:
              return kind(v, itemKind);
            case 2:
              return text(v, title);
            case 3:
              return text(v, detail);
            case 4:
              return timestamp(v, createdAt);
            case 5:
              return url(v, deepLink);
          }
          return false;
        });
    if (!ok) return false;
    out.push_back(detail::RecordsOverTexts::make<TarnixWidgetAttentionItem>(
        texts_, *id, *itemKind, *title, detail, *createdAt, std::move(deepLink)));
    return true;
  }

  static bool switches(dom::element value, std::optional<TarnixWidgetPrivacySettings>& out) {
    dom::object object;
    if (value.get_object().get(object)) return false;
    static constexpr const auto& kKeys = detail::kPrivacyKeys;
    std::array<bool, 4> values{};
    if (!fields<kKeys>(object, 0, [&](std::size_t index, dom::element v) {
          return boolean(v, values[index]);
        })) {
      return false;
    }
    out.emplace(values[0], values[1], values[2], values[3]);
    return true;
  }

  SharedTexts texts_;
};

// The tree's strings are written into the tree document's string buffer. Each document gets a
// buffer of its own, which the records then share: so no text is copied out of the tree. The
// buffer is sized by the tree's own rule for a document of this length (every string's bytes,
// its length word and terminator, and the padding of its wide stores).
static_assert(simdjson::SIMDJSON_VERSION_MAJOR == 3,
              "the tree's string buffer is sized and handed over as simdjson 3 does it");

std::size_t stringBufferSize(std::size_t count) {
  return SIMDJSON_ROUNDUP_N(5 * count / 3 + simdjson::SIMDJSON_PADDING, 64);
}

struct QuickScratch {
  dom::parser parser;
  dom::document tree;
};

// Puts `buffer` in as the tree's string buffer for one parse, and takes it out again whatever
// happens, so the tree never frees what the records share.
class LentStringBuffer {
 public:
  LentStringBuffer(dom::document& tree, std::uint8_t* buffer) : tree_(tree) {
    tree_.string_buf.reset(buffer);
  }
  LentStringBuffer(const LentStringBuffer&) = delete;
  LentStringBuffer& operator=(const LentStringBuffer&) = delete;
  ~LentStringBuffer() { static_cast<void>(tree_.string_buf.release()); }

 private:
  dom::document& tree_;
};

std::optional<TarnixWidgetSnapshot> decodeQuickly(const std::uint8_t* bytes, std::size_t count) {
  // The parser's and the tree's structure buffers are scratch space: each document overwrites
  // them, so keeping them for the thread's next document carries nothing of this one over.
  thread_local QuickScratch scratch;
  const std::size_t capacity = std::max(count, dom::MINIMAL_DOCUMENT_CAPACITY);
  if (scratch.tree.capacity() < capacity) {
    if (scratch.tree.allocate(capacity)) return std::nullopt;
    scratch.tree.string_buf.reset();  // each document brings its own
  }
  if (scratch.parser.capacity() < capacity || scratch.parser.max_depth() != kQuickMaxDepth) {
    if (scratch.parser.allocate(capacity, kQuickMaxDepth)) return std::nullopt;
  }
  // One allocation for the buffer and its count of owners; the tree fills what it uses. A
  // buffer that cannot be had leaves the document to the exact reader, which says so.
  std::shared_ptr<std::uint8_t[]> strings;
  try {
    strings = std::make_shared_for_overwrite<std::uint8_t[]>(stringBufferSize(capacity));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  std::optional<TarnixWidgetSnapshot> snapshot;
  {
    const LentStringBuffer lent(scratch.tree, strings.get());
    dom::element root;
    if (!scratch.parser.parse_into_document(scratch.tree, bytes, count, false).get(root)) {
      snapshot = QuickReader(std::move(strings)).read(root);
    }
  }
  if (scratch.parser.capacity() > kKeptCapacity) {
    scratch.parser = dom::parser();
    scratch.tree = dom::document();
  }
  return snapshot;
}

// A leading byte-order mark says only that the text is UTF-8; it is not part of the JSON.
void skipByteOrderMark(const std::uint8_t*& bytes, std::size_t& count, std::size_t& capacity) {
  if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes += 3;
    count -= 3;
    capacity -= 3;
  }
}

DecodeResult decodePadded(const std::uint8_t* bytes, std::size_t count, std::size_t capacity) {
  skipByteOrderMark(bytes, count, capacity);
  if (auto snapshot = decodeQuickly(bytes, count)) return *std::move(snapshot);
  return decodeExactly(bytes, count, capacity);
}

// ---------------------------------------------------------------------------------------------
// The writer

void appendEscaped(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      const auto* start = p;
      while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\') ++p;
      out.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start));
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++p;
      continue;
    }
    if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++p;
      continue;
    }
    // A UTF-8 sequence passes through whole; a byte that starts none becomes U+FFFD, so the
    // output is always a document a strict reader accepts.
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      minimum = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      minimum = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      minimum = 0x10000;
    }
    bool valid = length > 0 && static_cast<std::size_t>(end - p) >= length;
    if (valid) {
      std::uint32_t code = c & (0x7F >> length);
      for (std::size_t k = 1; k < length && valid; ++k) {
        valid = (p[k] & 0xC0) == 0x80;
        code = code << 6 | (p[k] & 0x3F);
      }
      valid = valid && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    }
    if (valid) {
      out.append(reinterpret_cast<const char*>(p), length);
      p += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++p;
    }
  }
}

class Writer {
 public:
  std::string out;

  void key(std::string_view name, bool first = false) {
    if (!first) out += ',';
    out += '"';
    out += name;
    out += "\":";
  }
  void string(std::string_view text) {
    out += '"';
    appendEscaped(out, text);
    out += '"';
  }
  void integer(std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
  }
  void boolean(bool value) { out += value ? "true" : "false"; }
  void date(const Date& date) { string(platform::foundation::formatRFC3339(date)); }

  void write(const TarnixWidgetAgentSummary& agent) {
    out += '{';
    key("id", true);
    string(agent.id().uuidString());
    key("title");
    string(agent.title());
    key("status");
    string(agent.status());
    if (agent.caption()) {
      key("caption");
      string(*agent.caption());
    }
    key("updatedAt");
    date(agent.updatedAt());
    out += '}';
  }

  void write(const TarnixWidgetTodayStats& stats) {
    out += '{';
    key("voiceInteractions", true);
    integer(stats.voiceInteractions());
    key("agentTasksCreated");
    integer(stats.agentTasksCreated());
    key("agentCompletions");
    integer(stats.agentCompletions());
    key("agentFailures");
    integer(stats.agentFailures());
    key("logReviewComments");
    integer(stats.logReviewComments());
    out += '}';
  }

  void write(const TarnixWidgetAttentionItem& item) {
    out += '{';
    key("id", true);
    string(item.id().uuidString());
    key("kind");
    string(rawValue(item.kind()));
    key("title");
    string(item.title());
    if (item.detail()) {
      key("detail");
      string(*item.detail());
    }
    key("createdAt");
    date(item.createdAt());
    if (item.deepLink()) {
      key("deepLink");
      string(item.deepLink()->absoluteString());
    }
    out += '}';
  }

  void write(const TarnixWidgetPrivacySettings& privacy) {
    out += '{';
    key("widgetsEnabled", true);
    boolean(privacy.widgetsEnabled());
    key("includesAgentTaskNames");
    boolean(privacy.includesAgentTaskNames());
    key("includesMemorySnippets");
    boolean(privacy.includesMemorySnippets());
    key("includesFocusedAppContext");
    boolean(privacy.includesFocusedAppContext());
    out += '}';
  }

  template <class T>
  void array(const std::vector<T>& elements) {
    out += '[';
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (i > 0) out += ',';
      write(elements[i]);
    }
    out += ']';
  }

  void write(const TarnixWidgetSnapshot& snapshot) {
    out += '{';
    key("schemaVersion", true);
    integer(snapshot.schemaVersion());
    key("generatedAt");
    date(snapshot.generatedAt());
    key("activeAgents");
    array(snapshot.activeAgents());
    key("todayStats");
    write(snapshot.todayStats());
    key("needsAttention");
    array(snapshot.needsAttention());
    if (snapshot.latestMemorySummary()) {
      key("latestMemorySummary");
      string(*snapshot.latestMemorySummary());
    }
    key("privacy");
    write(snapshot.privacy());
    out += '}';
  }
};

template <class T>
std::string encoded(const T& value) {
  Writer writer;
  writer.write(value);
  return std::move(writer.out);
}

}  // namespace

DecodeResult decodeSnapshot(std::string_view bytes) {
  // The parser reads ahead in wide blocks, so the bytes go into a buffer with zero padding.
  const Data data(bytes);
  return decodeSnapshot(data);
}

DecodeResult decodeSnapshot(const Data& data) {
  static_assert(Data::kPadding >= simdjson::SIMDJSON_PADDING);
  return decodePadded(data.bytes(), data.count(), data.count() + Data::kPadding);
}

DecodeResult detail::decodeSnapshotExactly(const Data& data) {
  const std::uint8_t* bytes = data.bytes();
  std::size_t count = data.count();
  std::size_t capacity = count + Data::kPadding;
  skipByteOrderMark(bytes, count, capacity);
  return decodeExactly(bytes, count, capacity);
}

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
