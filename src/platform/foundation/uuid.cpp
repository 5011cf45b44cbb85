// UUIDs and their canonical RFC 4122 text.
#include "platform/foundation/uuid.hpp"

#include <cstring>

namespace platform::foundation {

namespace {

constexpr bool isHyphenPosition(std::size_t i) {
  return i == 8 || i == 13 || i == 18 || i == 23;
}

/// The value of one hexadecimal digit of either case; none for any other byte.
constexpr int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<UUID> UUID::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  Bytes bytes{};
  std::size_t pos = 0;
  for (std::uint8_t& byte : bytes) {
    if (isHyphenPosition(pos) && text[pos++] != '-') return std::nullopt;
    const int high = hexValue(text[pos]);
    const int low = hexValue(text[pos + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    byte = static_cast<std::uint8_t>(high << 4 | low);
    pos += 2;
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
