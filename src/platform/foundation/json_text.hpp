// JSON string literals for the writers of JSON text (the document's writer side, the layout
// dump, the host's answers): one escaping rule for all of them.
#pragma once

#include <string>
#include <string_view>

namespace platform::foundation {

/// Appends `text` as a JSON string literal: quotes, backslashes and control characters
/// escaped; UTF-8 passed through, and each byte that starts no UTF-8 sequence written as U+FFFD.
void appendJSONString(std::string& out, std::string_view text);

inline std::string jsonString(std::string_view text) {
  std::string out;
  appendJSONString(out, text);
  return out;
}

}  // namespace platform::foundation
