// UUIDs and their canonical RFC 4122 text.
#include "platform/foundation/uuid.hpp"

#include "platform/foundation/processor.hpp"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(TARNIX_HAS_SSSE3_PATHS)
#include <tmmintrin.h>
#endif

namespace platform::foundation {

namespace {

constexpr bool isHyphenPosition(std::size_t i) {
  return i == 8 || i == 13 || i == 18 || i == 23;
}

/// 36 characters with the hyphens in place; the digits are for the readers below to check.
bool hasCanonicalShape(std::string_view text) {
  return text.size() == 36 && text[8] == '-' && text[13] == '-' && text[18] == '-' &&
         text[23] == '-';
}

#if defined(__SSE2__)
// Sixteen characters checked as hexadecimal digits (either case) and turned into their values.
inline bool hexDigitValues(__m128i v, __m128i& values) {
  const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
  // Bytes past ASCII compare as negative and so are neither digits nor letters.
  const __m128i isDigit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
  const __m128i isLetter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
  if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF) return false;
  values = _mm_or_si128(_mm_and_si128(isDigit, _mm_sub_epi8(v, _mm_set1_epi8('0'))),
                        _mm_andnot_si128(isDigit, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
  return true;
}
#endif

#if !defined(__SSE2__)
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

#endif

#if defined(TARNIX_HAS_SSSE3_PATHS)
// Sixteen digits checked and paired into bytes: each 16-bit lane the first digit * 16 + second.
__attribute__((target("ssse3"))) inline bool pairedDigits(__m128i v, __m128i& out) {
  __m128i values;
  if (!hexDigitValues(v, values)) return false;
  out = _mm_maddubs_epi16(values, _mm_set1_epi16(0x0110));
  return true;
}

// With SSSE3 (which the baseline build may not assume) the digits are gathered from the text in
// registers: two byte shuffles per sixteen digits, then one multiply-add pairs them into bytes.
// Ids are read for every row of every document. `text` has the canonical shape.
__attribute__((target("ssse3"))) bool parseDigitsSSSE3(const char* text, std::uint8_t* out) {
  const auto load = [](const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const __m128i a = load(text);       // characters 0-15
  const __m128i b = load(text + 16);  // 16-31
  const __m128i c = load(text + 20);  // 20-35
  // Digits 0-15 are characters 0-7, 9-12, 14-17; digits 16-31 are 19-22, 24-35. A lane index
  // of -1 gives zero, so each half is the union of two shuffles.
  const __m128i first = _mm_or_si128(
      _mm_shuffle_epi8(a, _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 14, 15, -1, -1)),
      _mm_shuffle_epi8(
          b, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1)));
  const __m128i second = _mm_or_si128(
      _mm_shuffle_epi8(b, _mm_setr_epi8(3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, -1, -1, -1, -1)),
      _mm_shuffle_epi8(
          c, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 12, 13, 14, 15)));
  __m128i high, low;
  if (!pairedDigits(first, high) || !pairedDigits(second, low)) return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(high, low));
  return true;
}

#endif

}  // namespace

std::optional<UUID> UUID::parse(std::string_view text) {
#if defined(TARNIX_HAS_SSSE3_PATHS)
  if (processorHasSSSE3()) {
    if (!hasCanonicalShape(text)) return std::nullopt;
    Bytes bytes;
    if (!parseDigitsSSSE3(text.data(), bytes.data())) return std::nullopt;
    return UUID(bytes);
  }
#endif
  return detail::parseUUIDWithoutSSSE3(text);
}

std::optional<UUID> detail::parseUUIDWithoutSSSE3(std::string_view text) {
  if (!hasCanonicalShape(text)) return std::nullopt;
  UUID::Bytes bytes;
  // The 32 digits without their hyphens: 0-7, 9-12, 14-17, 19-22 and 24-35.
  char digits[32];
  std::memcpy(digits, text.data(), 8);
  std::memcpy(digits + 8, text.data() + 9, 4);
  std::memcpy(digits + 12, text.data() + 14, 4);
  std::memcpy(digits + 16, text.data() + 19, 4);
  std::memcpy(digits + 20, text.data() + 24, 12);
#if defined(__SSE2__)
  // Sixteen digits per step: checked, turned into values and paired into bytes in one go.
  const auto half = [](const char* p, __m128i& out) {
    __m128i values;
    if (!hexDigitValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), values)) {
      return false;
    }
    // Each 16-bit lane holds a pair, first digit in its low byte: first * 16 + second.
    out = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00FF)), 4),
                       _mm_srli_epi16(values, 8));
    return true;
  };
  __m128i first, second;
  if (!half(digits, first) || !half(digits + 16, second)) return std::nullopt;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes.data()), _mm_packus_epi16(first, second));
#else
  std::uint32_t words[4];
  for (int w = 0; w < 4; ++w) {
    if (!hexWord(digits + 8 * w, words[w])) return std::nullopt;
  }
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) {
      bytes[w * 4 + b] = static_cast<std::uint8_t>(words[w] >> (24 - 8 * b));
    }
  }
#endif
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
