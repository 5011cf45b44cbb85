// UUIDs and their canonical RFC 4122 text.
#include "platform/foundation/uuid.hpp"

#include <array>
#include <cstring>

namespace platform::foundation {

namespace {

// Hexadecimal digit values by byte, -1 for any other byte: one load per digit, as ids are read
// for every row of every document.
constexpr std::array<std::int8_t, 256> kHexValues = [] {
  std::array<std::int8_t, 256> table{};
  for (auto& value : table) value = -1;
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::int8_t>(c - 'A' + 10);
  return table;
}();

// Where each byte's two digits start in the 36-character form.
constexpr std::array<std::uint8_t, 16> kDigitOffsets = {0,  2,  4,  6,  9,  11, 14, 16,
                                                        19, 21, 24, 26, 28, 30, 32, 34};

constexpr bool isHyphenPosition(std::size_t i) {
  return i == 8 || i == 13 || i == 18 || i == 23;
}

}  // namespace

std::optional<UUID> UUID::parse(std::string_view text) {
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
      text[23] != '-') {
    return std::nullopt;
  }
  Bytes bytes{};
  int invalid = 0;
  for (std::size_t byte = 0; byte < 16; ++byte) {
    const int high = kHexValues[static_cast<unsigned char>(text[kDigitOffsets[byte]])];
    const int low = kHexValues[static_cast<unsigned char>(text[kDigitOffsets[byte] + 1])];
    invalid |= high | low;  // negative once any digit is not one
    bytes[byte] = static_cast<std::uint8_t>(high << 4 | low);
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
