// URLs: strict RFC 3986 references (read with uriparser, the only user of it), and file URLs
// built from and turned back into file-system paths.
#include "platform/foundation/url.hpp"

#include <uriparser/Uri.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The parser's bookkeeping (a node per path segment) lives on the stack while one reference is
// read, so judging a link costs no trip to the heap; an unusually long one spills over to it.
class ParseArena {
 public:
  ParseArena() {
    manager_.malloc = [](UriMemoryManager* m, std::size_t size) { return self(m).allocate(size); };
    manager_.calloc = [](UriMemoryManager* m, std::size_t count, std::size_t size) -> void* {
      if (size != 0 && count > SIZE_MAX / size) return nullptr;
      void* block = self(m).allocate(count * size);
      if (block != nullptr) std::memset(block, 0, count * size);
      return block;
    };
    manager_.realloc = [](UriMemoryManager* m, void* block, std::size_t size) {
      return self(m).reallocate(block, size);
    };
    manager_.reallocarray = [](UriMemoryManager* m, void* block, std::size_t count,
                               std::size_t size) -> void* {
      if (size != 0 && count > SIZE_MAX / size) return nullptr;
      return self(m).reallocate(block, count * size);
    };
    manager_.free = [](UriMemoryManager* m, void* block) { self(m).release(block); };
    manager_.userData = this;
  }
  ParseArena(const ParseArena&) = delete;
  ParseArena& operator=(const ParseArena&) = delete;

  UriMemoryManager* manager() { return &manager_; }

 private:
  static constexpr std::size_t kAlign = alignof(std::max_align_t);
  // Each block is preceded by its size, so that realloc knows how much to carry over.
  static constexpr std::size_t kHeader = kAlign;

  static ParseArena& self(UriMemoryManager* manager) {
    return *static_cast<ParseArena*>(manager->userData);
  }
  bool owns(const void* block) const {
    const auto* p = static_cast<const unsigned char*>(block);
    return p >= buffer_ && p < buffer_ + sizeof buffer_;
  }
  void* allocate(std::size_t size) {
    const std::size_t needed = (size + kHeader + kAlign - 1) / kAlign * kAlign;
    unsigned char* base = nullptr;
    if (needed >= size && sizeof buffer_ - used_ >= needed) {
      base = buffer_ + used_;
      used_ += needed;
    } else {
      base = static_cast<unsigned char*>(std::malloc(size + kHeader));
      if (base == nullptr) return nullptr;
    }
    std::memcpy(base, &size, sizeof size);
    return base + kHeader;
  }
  void* reallocate(void* block, std::size_t size) {
    if (block == nullptr) return allocate(size);
    std::size_t old = 0;
    std::memcpy(&old, static_cast<unsigned char*>(block) - kHeader, sizeof old);
    void* moved = allocate(size);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, std::min(old, size));
    release(block);
    return moved;
  }
  void release(void* block) {
    if (block != nullptr && !owns(block)) std::free(static_cast<unsigned char*>(block) - kHeader);
  }

  UriMemoryManager manager_{};
  std::size_t used_ = 0;
  alignas(kAlign) unsigned char buffer_[2048];
};

// Bytes a path segment, a query or a fragment holds as they are: unreserved, sub-delims, ':'
// and '@' (RFC 3986 pchar less the escapes); '/' and '?' where `slashAndQuestion` is set.
constexpr std::array<bool, 256> characterTable(bool slashAndQuestion) {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = isSegmentCharacter(static_cast<char>(c));
  table['/'] = slashAndQuestion;
  table['?'] = slashAndQuestion;
  return table;
}
constexpr std::array<bool, 256> kPathCharacters = [] {
  auto table = characterTable(false);
  table['/'] = true;
  return table;
}();
constexpr std::array<bool, 256> kQueryCharacters = characterTable(true);
// A registered host name: unreserved and sub-delims.
constexpr std::array<bool, 256> kHostCharacters = [] {
  auto table = characterTable(false);
  table[':'] = false;
  table['@'] = false;
  return table;
}();

// Skips characters of `table` and well-formed escapes; stops at the first other byte.
std::size_t scan(std::string_view text, std::size_t i, const std::array<bool, 256>& table) {
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (table[c]) {
      ++i;
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      i += 3;
    } else {
      break;
    }
  }
  return i;
}

// Recognises the absolute URIs that documents carry in practice (a scheme, then a registered
// host with an optional port or a plain path, then path, query and fragment) by a quick scan.
// Every text it accepts is an RFC 3986 URI; anything else (relative references, user info, IP
// literals, odd characters) goes to uriparser's full parse, which has the last word.
bool isPlainAbsoluteURI(std::string_view text) {
  std::size_t i = 0;
  if (text.empty() || !isAlpha(text[0])) return false;
  while (i < text.size() && (isAlpha(text[i]) || isDigit(text[i]) || text[i] == '+' ||
                             text[i] == '-' || text[i] == '.')) {
    ++i;
  }
  if (i == text.size() || text[i] != ':') return false;
  ++i;
  if (text.substr(i, 2) == "//") {
    i = scan(text, i + 2, kHostCharacters);
    if (i < text.size() && text[i] == ':') {
      ++i;
      while (i < text.size() && isDigit(text[i])) ++i;
    }
    // The path after an authority is empty or starts with '/'.
    if (i < text.size() && text[i] != '/' && text[i] != '?' && text[i] != '#') return false;
  }
  // After "scheme:" without an authority any run of segments is a path, since it cannot start
  // with "//" here.
  i = scan(text, i, kPathCharacters);
  if (i < text.size() && text[i] == '?') i = scan(text, i + 1, kQueryCharacters);
  if (i < text.size() && text[i] == '#') i = scan(text, i + 1, kQueryCharacters);
  return i == text.size();
}

}  // namespace

bool URL::parsesAsReference(std::string_view text) {
  ParseArena arena;
  UriUriA uri;
  const char* errorPos = nullptr;
  const int status = uriParseSingleUriExMmA(&uri, text.data(), text.data() + text.size(), &errorPos,
                                            arena.manager());
  if (status != URI_SUCCESS) return false;
  uriFreeUriMembersMmA(&uri, arena.manager());
  return true;
}

std::optional<URL> URL::parse(std::string_view text) {
  // The empty reference is valid RFC 3986 (it names the current document), but it names
  // nothing a widget could open.
  if (text.empty()) return std::nullopt;
  if (isPlainAbsoluteURI(text) || parsesAsReference(text)) return URL(std::string(text));
  return std::nullopt;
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
