// UUIDs and their canonical RFC 4122 text.
#include "platform/foundation/uuid.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace platform::foundation {

namespace {

constexpr bool isHyphenPosition(std::size_t i) {
  return i == 8 || i == 13 || i == 18 || i == 23;
}

/// Each byte's value as a hexadecimal digit of either case, or -1 for a byte that is none: one
/// look-up per digit, as ids are read for every row of every document.
constexpr std::array<std::int8_t, 256> kHexValues = [] {
  std::array<std::int8_t, 256> values{};
  for (int c = 0; c < 256; ++c) {
    values[c] = c >= '0' && c <= '9'   ? static_cast<std::int8_t>(c - '0')
                : c >= 'a' && c <= 'f' ? static_cast<std::int8_t>(c - 'a' + 10)
                : c >= 'A' && c <= 'F' ? static_cast<std::int8_t>(c - 'A' + 10)
                                       : std::int8_t{-1};
  }
  return values;
}();

int hexValue(char c) {
  return kHexValues[static_cast<unsigned char>(c)];
}

}  // namespace

std::optional<UUID> UUID::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return std::nullopt;
  // Where each byte's two digits start: the hyphens stand between the groups.
  constexpr std::array<std::size_t, 16> kDigits = {0,  2,  4,  6,  9,  11, 14, 16,
                                                   19, 21, 24, 26, 28, 30, 32, 34};
  Bytes bytes{};
  int invalid = 0;  // negative once any digit is not one
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = hexValue(text[kDigits[i]]);
    const int low = hexValue(text[kDigits[i] + 1]);
    invalid |= high | low;
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  if (invalid < 0) return std::nullopt;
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
