// What the snapshot reader needs beside simdjson: where in the document it is (the JSON path of
// its errors), the words for what went wrong, and numbers judged exactly from their text.
#pragma once

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnix::json {

namespace od = simdjson::ondemand;

/// Where the reader is: a chain of steps from the top-level value, on the stack of the reader's
/// calls, rendered only for an error.
struct Path {
  enum class Step { root, key, index };
  const Path* parent = nullptr;
  Step step = Step::root;
  std::string_view key{};
  std::size_t index = 0;

  Path child(std::string_view name) const { return {this, Step::key, name, 0}; }
  Path element(std::size_t i) const { return {this, Step::index, {}, i}; }
};

/// `$`, then `.key` (or `["key"]` where the key is no identifier) and `[index]` steps.
std::string render(const Path& path);

/// A value from the document, quoted and cut short when long, for use inside a reason.
std::string quoted(std::string_view text);
/// A number's text, cut short when long, for use inside a reason.
std::string numberText(std::string_view token);
/// "an array", "a number", "null" and so on.
const char* typeName(od::json_type type);
/// The reason for one of simdjson's errors, in the reader's words.
std::string describe(simdjson::error_code code);

/// A scalar's token without the blanks simdjson hands with it.
std::string_view trimmed(std::string_view token);
/// The number grammar of RFC 8259, exactly.
bool isJSONNumber(std::string_view token);

enum class IntegerText { whole, fractional, outOfRange };
/// Whether a valid JSON number names a whole value in the signed 64-bit range, decided from its
/// digits alone: through a double, 4.0000000000000000001 would pass for 4.
IntegerText exactInteger(std::string_view token, std::int64_t& out);

}  // namespace tarnix::json
