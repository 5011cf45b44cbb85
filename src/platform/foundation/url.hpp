// A parsed URL: an RFC 3986 reference, kept as the text it was read from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::foundation {

class URL {
 public:
  /// Parses an RFC 3986 URI reference (absolute or relative). The empty string, and any text
  /// that is not such a reference, is no URL; nothing is percent-encoded on the way in.
  static std::optional<URL> parse(std::string_view text);

  /// A `file://` URL for an absolute path, percent-encoding what a path segment may not hold.
  /// `isDirectory` adds the trailing slash.
  static URL fileURLWithPath(std::string_view absolutePath, bool isDirectory);

  /// The text of the URL, as it was parsed.
  const std::string& absoluteString() const { return text_; }
  /// The scheme in lower case, or empty for a relative reference.
  std::string scheme() const;
  bool isFileURL() const;
  /// For a file URL, its path with percent-escapes decoded.
  std::optional<std::string> path() const;

  /// This URL with one more path segment, percent-encoded; `isDirectory` adds a trailing slash.
  URL appendingPathComponent(std::string_view component, bool isDirectory) const;

  friend bool operator==(const URL&, const URL&) = default;

 private:
  explicit URL(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace platform::foundation
