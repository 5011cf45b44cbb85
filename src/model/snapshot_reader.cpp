// The strict reader's conversions of scalar values, and its judging of values it does not
// convert.
#include <cstring>
#include <memory>

#include "model/snapshot_reader.hpp"

namespace tarnix::reading {

// Walks the value recursively without keeping anything; each nested object or array adds one to
// depth, and one deeper than kMaxDepth stops the walk as malformed at its own path.
Status Reader::validate(od::value& value, od::json_type type, const Path& path, int depth) {
  switch (type) {
    case od::json_type::object: {
      if (depth > kMaxDepth) return tooDeep(path);
      od::object object;
      if (auto code = value.get_object().get(object)) return malformed(path, code);
      // Each field's key is checked (unescaped if it holds escapes) before its value, and the
      // first malformed key or value ends the whole walk with that field's path.
      for (auto fieldResult : object) {
        if (auto code = fieldResult.error()) return malformed(path, code);
        od::field& field = fieldResult.value_unsafe();
        std::string_view key;
        if (auto code = keyOf(field, key)) return malformed(path, code);
        if (Status s = validate(field.value(), path.child(key), depth + 1); s != Status::ok) {
          return s;
        }
      }
      return Status::ok;
    }
    case od::json_type::array: {
      if (depth > kMaxDepth) return tooDeep(path);
      od::array array;
      if (auto code = value.get_array().get(array)) return malformed(path, code);
      std::size_t index = 0;
      for (auto elementResult : array) {
        // The path is built before the element's result is checked, and the post-increment numbers
        // elements from 0, so a broken third element is reported at `[2]`.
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
      // The string is unescaped only to check its escapes; the text is dropped.
      if (auto code = value.get_string().get(text)) return malformed(path, code);
      return Status::ok;
    }
    case od::json_type::number:
      // Knowing the value's type does not check its token, so the whole token, trimmed of
      // surrounding blanks, is matched against the JSON number grammar here.
      if (!json::isJSONNumber(json::trimmed(value.raw_json_token()))) {
        return malformed(path, simdjson::NUMBER_ERROR);
      }
      return Status::ok;
    case od::json_type::boolean: {
      const std::string_view token = json::trimmed(value.raw_json_token());
      if (token != "true" && token != "false") return malformed(path, simdjson::T_ATOM_ERROR);
      return Status::ok;
    }
    case od::json_type::null:
      if (json::trimmed(value.raw_json_token()) != "null") {
        return malformed(path, simdjson::N_ATOM_ERROR);
      }
      return Status::ok;
  }
  // Reached only for a type outside the six handled above, which is reported as broken structure.
  return malformed(path, simdjson::TAPE_ERROR);
}

Status Reader::read(od::value& value, od::json_type type, const Path& path, int depth,
                    std::optional<std::int64_t>& out, DecodeError& error) {
  // Any other type, null excluded by the caller, is walked in full first and then rejected as
  // "expected an integer, found ...".
  if (type != od::json_type::number) {
    return wrongType(value, type, path, depth, kExpected<std::int64_t>, error);
  }
  const std::string_view token = json::trimmed(value.raw_json_token());
  // A token that is not JSON at all is malformed; one that is valid JSON but not an exact 64-bit
  // integer is only a rejection, since the document is still JSON.
  if (!json::isJSONNumber(token)) return malformed(path, simdjson::NUMBER_ERROR);
  std::int64_t number = 0;
  switch (json::exactInteger(token, number)) {
    case json::IntegerText::whole:
      out = number;
      return Status::ok;
    case json::IntegerText::fractional:
      return reject(error, path, json::numberText(token) + " is not a whole number");
    case json::IntegerText::outOfRange:
      return reject(error, path, json::numberText(token) + " is outside the signed 64-bit range");
  }
  return Status::ok;
}

Status Reader::read(od::value& value, od::json_type type, const Path& path, int depth,
                    std::optional<bool>& out, DecodeError& error) {
  if (type != od::json_type::boolean) {
    return wrongType(value, type, path, depth, kExpected<bool>, error);
  }
  const std::string_view token = json::trimmed(value.raw_json_token());
  // The token must be exactly `true` or `false` after trimming, so any other spelling is malformed
  // rather than read.
  if (token != "true" && token != "false") return malformed(path, simdjson::T_ATOM_ERROR);
  out = token == "true";
  return Status::ok;
}

Status Reader::string(od::value& value, od::json_type type, const Path& path, int depth,
                      const char* expected, std::string_view& out, DecodeError& error) {
  if (type != od::json_type::string) return wrongType(value, type, path, depth, expected, error);
  // The view points into the parser's scratch space, valid only until the parser reads further.
  if (auto code = value.get_string().get(out)) return malformed(path, code);
  return Status::ok;
}

Text Reader::keep(std::string_view text) {
  if (text.empty()) return {};
  // The buffer is allocated on the first non-empty text and left uninitialised, since every byte
  // handed out is first written by memcpy.
  if (!texts_) texts_ = std::make_shared_for_overwrite<char[]>(documentSize_);
  // Texts sit end to end: after "ab" and "xyz", textsUsed_ is 5 and the next text starts at offset
  // 5.
  char* at = texts_.get() + textsUsed_;
  std::memcpy(at, text.data(), text.size());
  textsUsed_ += text.size();
  return {at, text.size()};
}

Status Reader::read(od::value& value, od::json_type type, const Path& path, int depth,
                    std::optional<Text>& out, DecodeError& error) {
  std::string_view text;
  if (Status s = string(value, type, path, depth, kExpected<Text>, text, error); s != Status::ok) {
    return s;
  }
  // Copied because the unescaped view would not outlive the parse, while the records keep pointing
  // into the shared buffer.
  out = keep(text);
  return Status::ok;
}

Status Reader::read(od::value& value, od::json_type type, const Path& path, int depth,
                    std::optional<Date>& out, DecodeError& error) {
  std::string_view text;
  if (Status s = string(value, type, path, depth, kExpected<Date>, text, error); s != Status::ok) {
    return s;
  }
  auto date = platform::foundation::parseRFC3339(text);
  // The date parser's own message becomes the reason, at this field's path.
  if (!date) return reject(error, path, date.error());
  out = *date;
  return Status::ok;
}

Status Reader::read(od::value& value, od::json_type type, const Path& path, int depth,
                    std::optional<UUID>& out, DecodeError& error) {
  std::string_view text;
  if (Status s = string(value, type, path, depth, kExpected<UUID>, text, error); s != Status::ok) {
    return s;
  }
  // The parse result is stored directly; an empty result is turned into a rejection just below.
  out = UUID::parse(text);
  if (!out) return reject(error, path, json::quoted(text) + " is not a UUID");
  return Status::ok;
}

Status Reader::read(od::value& value, od::json_type type, const Path& path, int depth,
                    std::optional<URL>& out, DecodeError& error) {
  std::string_view text;
  if (Status s = string(value, type, path, depth, kExpected<URL>, text, error); s != Status::ok) {
    return s;
  }
  // An empty string is rejected before parsing, with a reason of its own.
  if (text.empty()) return reject(error, path, "an empty string is not a URL");
  out = URL::parse(text);
  if (!out) return reject(error, path, json::quoted(text) + " is not a URL reference");
  return Status::ok;
}

Status Reader::read(od::value& value, od::json_type type, const Path& path, int depth,
                    std::optional<Kind>& out, DecodeError& error) {
  std::string_view text;
  if (Status s = string(value, type, path, depth, kExpected<Kind>, text, error); s != Status::ok) {
    return s;
  }
  // An unrecognised kind is rejected, naming the quoted text, rather than mapped to any default.
  out = kindFromRawValue(text);
  if (!out) return reject(error, path, json::quoted(text) + " is not a kind");
  return Status::ok;
}

}  // namespace tarnix::reading
