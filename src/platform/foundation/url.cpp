// URLs: strict RFC 3986 references (read with uriparser, the only user of it), and file URLs
// built from and turned back into file-system paths.
#include "platform/foundation/url.hpp"

#include <uriparser/Uri.h>

#include <cstddef>
#include <filesystem>
#include <system_error>

namespace platform::foundation {

namespace {

constexpr char toLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

constexpr bool isAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Where the first of `Set` is in `text`, or the end of the text. One pass: the library's
// find_first_of searches the set anew for every character of the text.
template <char... Set>
constexpr std::size_t endAtFirstOf(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (((text[i] == Set) || ...)) return i;
  }
  return text.size();
}

// What a path segment holds as it is (RFC 3986 pchar less the escapes); all else is escaped.
constexpr bool isSegmentCharacter(char c) {
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':  // unreserved
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':  // sub-delims
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
      return true;
    default:
      return isAlpha(c) || isDigit(c);
  }
}

// Escapes every byte a segment cannot hold; '/' stays, as the separator between segments. Runs
// of bytes that stay are appended whole.
void appendEncodedPath(std::string& out, std::string_view path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out.reserve(out.size() + path.size());
  std::size_t run = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '/' || isSegmentCharacter(c)) continue;
    out.append(path.substr(run, i - run));
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
    run = i + 1;
  }
  out.append(path.substr(run));
}

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  c = toLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (toLower(text[i]) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<URL> URL::parse(std::string_view text) {
  // The empty reference is valid RFC 3986 (it names the current document), but it names
  // nothing a widget could open.
  if (text.empty()) return std::nullopt;
  UriUriA uri;
  const char* errorPos = nullptr;
  if (uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &errorPos) !=
      URI_SUCCESS) {
    return std::nullopt;
  }
  uriFreeUriMembersA(&uri);
  return URL(std::string(text));
}

URL URL::fileURLWithPath(std::string_view absolutePath, bool isDirectory) {
  std::string path;
  if (absolutePath.empty() || absolutePath.front() != '/') {
    // A relative path names a file under the working directory, as a shell would read it.
    std::error_code error;
    const std::filesystem::path base = std::filesystem::current_path(error);
    if (!error) path = base.string();
    if (path.empty() || path.back() != '/') path += '/';
  }
  path.append(absolutePath);
  if (isDirectory && path.back() != '/') path += '/';
  std::string text = "file://";
  appendEncodedPath(text, path);
  return URL(std::move(text));
}

std::string URL::scheme() const {
  // The text is a valid reference, so a ':' before any '/', '?' or '#' ends a scheme: a
  // relative reference cannot hold one in its first segment.
  const std::size_t end = endAtFirstOf<':', '/', '?', '#'>(text_);
  if (end == text_.size() || text_[end] != ':') return {};
  std::string scheme = text_.substr(0, end);
  for (char& c : scheme) c = toLower(c);
  return scheme;
}

bool URL::isFileURL() const {
  // A scheme is followed by ':', so the text starts with "file:" in any case exactly when the
  // scheme is "file".
  return text_.size() >= 5 && startsWithIgnoringCase(text_, "file:");
}

std::optional<std::string> URL::path() const {
  if (!isFileURL()) return std::nullopt;
  std::string_view rest = std::string_view(text_).substr(5);  // after "file:"
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t hostEnd = endAtFirstOf<'/', '?', '#'>(rest);
    const std::string_view host = rest.substr(0, hostEnd);
    // A file on another host is not one this machine can open by its path.
    if (!host.empty() && !(host.size() == 9 && startsWithIgnoringCase(host, "localhost"))) {
      return std::nullopt;
    }
    rest.remove_prefix(hostEnd);
  }
  rest = rest.substr(0, endAtFirstOf<'?', '#'>(rest));

  std::string decoded;
  if (rest.find('%') == std::string_view::npos) {
    decoded = rest;  // nothing escaped: the path as it stands
  } else {
    decoded.reserve(rest.size());
  }
  for (std::size_t i = decoded.size(); i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size()) {
      const int high = hexValue(rest[i + 1]);
      const int low = hexValue(rest[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      const char byte = static_cast<char>(high << 4 | low);
      // A NUL would cut the path short wherever it is handed to the system.
      if (byte == '\0') return std::nullopt;
      decoded += byte;
      i += 2;
    } else if (rest[i] == '%') {
      return std::nullopt;
    } else {
      decoded += rest[i];
    }
  }
  if (decoded.empty()) return std::string("/");
  if (decoded.size() > 1 && decoded.back() == '/') decoded.pop_back();
  return decoded;
}

URL URL::appendingPathComponent(std::string_view component, bool isDirectory) const {
  // The path ends at the query or the fragment, which the new segment goes before.
  const std::size_t pathEnd = endAtFirstOf<'?', '#'>(text_);
  std::string text;
  text.reserve(text_.size() + component.size() + 2);
  text.append(text_, 0, pathEnd);
  while (!component.empty() && component.front() == '/') component.remove_prefix(1);
  if (!component.empty()) {
    if (text.empty() || text.back() != '/') text += '/';
    appendEncodedPath(text, component);
  }
  if (isDirectory && (text.empty() || text.back() != '/')) text += '/';
  text += text_.substr(pathEnd);
  return URL(std::move(text));
}

}  // namespace platform::foundation
