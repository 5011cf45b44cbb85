// UUIDs and their canonical RFC 4122 text.
#include "platform/foundation/uuid.hpp"

#include <array>
#include <bit>
#include <cstring>

namespace platform::foundation {

namespace {

constexpr bool isHyphenPosition(std::size_t i) {
  return i == 8 || i == 13 || i == 18 || i == 23;
}

}  // namespace

namespace {

// Eight hexadecimal digits at once: each byte is checked and turned into its value in parallel
// lanes of one 64-bit word, as ids are read for every row of every document.
bool hexWord(const char* text, std::uint32_t& out) {
  std::uint64_t word;
  std::memcpy(&word, text, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  if (word & kHigh) return false;  // a byte past ASCII
  // Per lane, with no borrow across lanes since every lane is below 0x80:
  const std::uint64_t isDigit =
      ((word + kOnes * (0x80 - '0')) & ~(word + kOnes * (0x80 - '9' - 1))) & kHigh;
  const std::uint64_t folded = word | kOnes * 0x20;  // 'A'-'F' to 'a'-'f'
  const std::uint64_t isLetter =
      ((folded + kOnes * (0x80 - 'a')) & ~(folded + kOnes * (0x80 - 'f' - 1))) & kHigh;
  if ((isDigit | isLetter) != kHigh) return false;
  // A letter's low nibble is 1 to 6 for a to f: add 9 to it; a digit's low nibble is its value.
  const std::uint64_t nibbles = (word & kOnes * 0x0F) + (isLetter >> 7) * 9;
  // Pack the eight nibbles, first digit highest.
  std::uint64_t v = nibbles;
  v = ((v << 4) | (v >> 8)) & 0x00FF00FF00FF00FFull;  // pairs: byte 2k gets digits 2k, 2k+1
  std::uint32_t result = 0;
  for (int i = 0; i < 4; ++i)
    result = result << 8 | static_cast<std::uint32_t>(v >> (16 * i) & 0xFF);
  out = result;
  return true;
}

}  // namespace

std::optional<UUID> UUID::parse(std::string_view text) {
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
      text[23] != '-') {
    return std::nullopt;
  }
  // The four groups between hyphens hold 8 + 4 + 4 + 4 + 12 digits; read as words of eight:
  // 0-7, then 9-12 with 14-17, 19-22 with 24-27, and 28-35.
  char middle[16];
  std::memcpy(middle, text.data() + 9, 4);
  std::memcpy(middle + 4, text.data() + 14, 4);
  std::memcpy(middle + 8, text.data() + 19, 4);
  std::memcpy(middle + 12, text.data() + 24, 4);
  std::uint32_t words[4];
  if (!hexWord(text.data(), words[0]) || !hexWord(middle, words[1]) ||
      !hexWord(middle + 8, words[2]) || !hexWord(text.data() + 28, words[3])) {
    return std::nullopt;
  }
  Bytes bytes;
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b)
      bytes[w * 4 + b] = static_cast<std::uint8_t>(words[w] >> (24 - 8 * b));
  }
  return UUID(bytes);
}

std::string UUID::uuidString() const {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(36, '-');
  std::size_t pos = 0;
  for (std::size_t byte = 0; byte < 16; ++byte) {
    if (isHyphenPosition(pos)) ++pos;
    out[pos++] = kDigits[bytes_[byte] >> 4];
    out[pos++] = kDigits[bytes_[byte] & 0xF];
  }
  return out;
}

}  // namespace platform::foundation

std::size_t std::hash<platform::foundation::UUID>::operator()(
    const platform::foundation::UUID& uuid) const noexcept {
  std::uint64_t halves[2];
  std::memcpy(halves, uuid.bytes().data(), sizeof halves);
  // The halves are already well mixed for random UUIDs; the multiply spreads the others.
  return static_cast<std::size_t>(halves[0] ^ (halves[1] * 0x9E3779B97F4A7C15ull));
}
