// Paths, reasons and exact numbers for the snapshot reader.
#include "model/json_reading.hpp"

#include <limits>

#include "platform/foundation/json_text.hpp"

namespace tarnix::json {

namespace {

constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The first character must be an ASCII letter, '_' or '$', and digits count only after it, so
// "2x", "a-b", the empty key and any non-ASCII key are all written in bracketed, quoted form.
bool isIdentifier(std::string_view key) {
  if (key.empty()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Recurses to the root first, so steps come out from the outside in: root, key "activeAgents",
// index 2, key "updated at" render as $.activeAgents[2]["updated at"].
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
        out += '[';
        platform::foundation::appendJSONString(out, path.key);
        out += ']';
      }
      break;
    case Path::Step::index:
      out += '[';
      out += std::to_string(path.index);
      out += ']';
      break;
  }
}

}  // namespace

std::string render(const Path& path) {
  std::string out;
  appendPath(out, path);
  return out;
}

std::string quoted(std::string_view text) {
  constexpr std::size_t kLimit = 64;
  bool cut = false;
  // The 64-byte limit counts the text before escaping; the added "..." marks that the quoted text
  // was cut.
  if (text.size() > kLimit) {
    std::size_t end = kLimit;
    // Cut on a character boundary, never inside a UTF-8 sequence.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end);
    cut = true;
  }
  std::string out = platform::foundation::jsonString(text);
  if (cut) out += "...";
  return out;
}

std::string numberText(std::string_view token) {
  constexpr std::size_t kLimit = 40;
  return token.size() > kLimit ? std::string(token.substr(0, kLimit)) + "..." : std::string(token);
}

// The article lets messages read as "expected X, found an array"; any type value outside the six
// cases is named "a value".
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

// Parser codes that say the same thing to a user share one wording, and any code not listed falls
// back to the library's own message.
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

// Only trailing JSON whitespace (space, tab, newline, carriage return) is removed; leading
// whitespace is kept.
std::string_view trimmed(std::string_view token) {
  while (!token.empty()) {
    const char c = token.back();
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    token.remove_suffix(1);
  }
  return token;
}

// Follows the JSON number grammar exactly: "-", "01", "1.", ".5", "+1" and "1e" are all rejected,
// while "-0.0E+00" is accepted.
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

// Expects `t` to have already passed isJSONNumber. Nothing is checked here: the first character is
// read without a test, and anything after the digits is taken to be the exponent marker.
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
    // Once it reaches 10^15 the exponent stops growing, so a long run of exponent digits cannot
    // overflow, and the value still sends the number out of range or into a fraction.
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
  // Leading zeros are skipped; if every digit is zero, as in "-0" or "0.000e9", the value is 0
  // whatever the exponent.
  std::size_t first = 0;
  while (first < total && digitAt(first) == '0') ++first;
  if (first == total) {
    out = 0;  // -0 is 0
    return IntegerText::whole;
  }
  std::size_t last = total - 1;
  while (digitAt(last) == '0') --last;
  // For "12.50e3": D = 1250, the exponent is 3, there are 2 fraction digits and 1 trailing zero,
  // so scale = 3 - 2 + 1 = 2, giving 125 * 10^2 = 12500. "1.5" gives scale -1, which is
  // fractional.
  const std::int64_t scale = exponent - static_cast<std::int64_t>(fracEnd - fracStart) +
                             static_cast<std::int64_t>(total - 1 - last);
  if (scale < 0) return IntegerText::fractional;
  const auto significant = static_cast<std::int64_t>(last - first + 1);
  // With at most 19 digits, the magnitude stays below 10^19, which is under 2^64, so the unsigned
  // arithmetic cannot wrap; the int64 range is checked afterwards.
  if (significant + scale > 19) return IntegerText::outOfRange;
  std::uint64_t magnitude = 0;  // below 10^19, so it fits
  for (std::size_t k = first; k <= last; ++k) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(digitAt(k) - '0');
  }
  for (std::int64_t k = 0; k < scale; ++k) magnitude *= 10;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > kMax + 1) return IntegerText::outOfRange;
    // The negative side holds one more value than the positive side, so a magnitude of
    // 9223372036854775808 maps straight to the minimum instead of being negated.
    out = magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                : -static_cast<std::int64_t>(magnitude);
  } else {
    if (magnitude > kMax) return IntegerText::outOfRange;
    out = static_cast<std::int64_t>(magnitude);
  }
  return IntegerText::whole;
}

}  // namespace tarnix::json
