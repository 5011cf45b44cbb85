// A 128-bit identifier with its canonical RFC 4122 text.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::foundation {

class UUID {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  constexpr UUID() = default;
  constexpr explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

  /// Reads the canonical 36-character form (8-4-4-4-12 hexadecimal digits, either case);
  /// anything else is no UUID.
  static std::optional<UUID> parse(std::string_view text);

  /// The canonical form with upper-case digits.
  std::string uuidString() const;
  constexpr const Bytes& bytes() const { return bytes_; }

  friend constexpr auto operator<=>(const UUID&, const UUID&) = default;

 private:
  Bytes bytes_{};
};

}  // namespace platform::foundation

template <>
struct std::hash<platform::foundation::UUID> {
  std::size_t operator()(const platform::foundation::UUID& uuid) const noexcept;
};
