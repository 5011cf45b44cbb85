// UUIDs: the canonical text read in either case and written in upper case.
#include "platform/foundation/uuid.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

using platform::foundation::UUID;

TEST(UUIDText, ReadsEitherCaseWritesUpperCase) {
  const auto lower = UUID::parse("5f0c8a2e-3b1d-4c6e-9a7f-2d4b6e8c0a1b");
  const auto upper = UUID::parse("5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B");
  const auto mixed = UUID::parse("5F0c8A2e-3b1D-4C6E-9a7F-2D4b6E8c0A1b");
  ASSERT_TRUE(lower && upper && mixed);
  EXPECT_EQ(*lower, *upper);
  EXPECT_EQ(*mixed, *upper);
  EXPECT_EQ(lower->uuidString(), "5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B");
  EXPECT_EQ(lower->bytes()[0], 0x5F);
  EXPECT_EQ(lower->bytes()[15], 0x1B);
  EXPECT_EQ(UUID().uuidString(), "00000000-0000-0000-0000-000000000000");
}

TEST(UUIDText, NonCanonicalTextIsNoUUID) {
  using namespace std::string_view_literals;
  const std::string_view cases[] = {
      "",
      "5F0C8A2E3B1D4C6E9A7F2D4B6E8C0A1B",         // no hyphens
      "{5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B}",   // braces
      "5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1",      // one digit short
      "5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1BC",    // one digit over
      "5F0C8A2-E3B1D-4C6E-9A7F-2D4B6E8C0A1B",     // hyphen misplaced
      "5F0C8A2E-3B1D-4C6E-9A7F_2D4B6E8C0A1B",     // wrong separator
      "5G0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B",     // not a hex digit
      " 5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1",     // leading blank
      "5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1\0"sv,  // NUL in place of a digit
      "urn:uuid:5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C",
  };
  for (const auto text : cases) {
    EXPECT_FALSE(UUID::parse(text)) << text;
  }
}

TEST(UUIDText, HashAgreesWithEquality) {
  std::unordered_set<UUID> set;
  set.insert(*UUID::parse("5f0c8a2e-3b1d-4c6e-9a7f-2d4b6e8c0a1b"));
  set.insert(*UUID::parse("5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B"));
  set.insert(*UUID::parse("5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1C"));
  EXPECT_EQ(set.size(), 2u);
}

// Every digit position, every byte value: the digits of either case are read to their value,
// anything else at that position is no UUID.
TEST(UUIDText, EveryDigitPositionAndByte) {
  const auto parse = &UUID::parse;
  const std::string canonical = "00112233-4455-6677-8899-AABBCCDDEEFF";
  for (std::size_t position = 0; position < canonical.size(); ++position) {
    if (canonical[position] == '-') continue;
    for (int byte = 0; byte < 256; ++byte) {
      std::string text = canonical;
      text[position] = static_cast<char>(byte);
      const auto uuid = parse(text);
      const char c = static_cast<char>(byte);
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      ASSERT_EQ(uuid.has_value(), hex) << position << " " << byte;
      if (!hex) continue;
      std::string upper = text;
      for (char& u : upper) u = static_cast<char>(std::toupper(static_cast<unsigned char>(u)));
      EXPECT_EQ(uuid->uuidString(), upper);
    }
  }
  for (int seed = 0; seed < 256; ++seed) {
    UUID::Bytes bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(seed * 37 + i * 101);
    }
    const UUID uuid(bytes);
    EXPECT_EQ(parse(uuid.uuidString()), uuid);
  }
}
