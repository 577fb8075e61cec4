#include "utf8_check.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t high_bits = 0x8080808080808080;

// The bytes of the character that `lead` begins, or 0 where no character may
// begin with it (a continuation byte, an overlong lead, beyond U+10FFFF).
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether the `length` bytes at `at` (a lead of that length first) are one
// character jansson accepts.
bool is_whole_character(const unsigned char* at, size_t length) {
  char32_t value = at[0] & (0x7FU >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((at[i] & 0xC0U) != 0x80U) return false;
    value = (value << 6U) | (at[i] & 0x3FU);
  }
  constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  return value >= least[length] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

}  // namespace

size_t utf8_valid_length(const char* text, size_t size) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = begin + size;
  const unsigned char* at = begin;
  while (at != end) {
    // Most texts are ASCII, passed here eight bytes at a time.
    if (static_cast<size_t>(end - at) >= sizeof(uint64_t)) {
      uint64_t word = 0;
      std::memcpy(&word, at, sizeof word);
      if ((word & high_bits) == 0) {
        at += sizeof word;
        continue;
      }
    }
    const size_t length = sequence_length(*at);
    if (length == 0 || length > static_cast<size_t>(end - at)) break;
    if (length > 1 && !is_whole_character(at, length)) break;
    at += length;
  }
  return static_cast<size_t>(at - begin);
}
