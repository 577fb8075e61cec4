#include "text_escape.h"

#include <cstdint>
#include <cstring>

#include "json_escape.h"

held_back held_back_at(const unsigned char* at, const unsigned char* end, c0_controls c0) {
  const unsigned char lead = at[0];
  if (lead < 0x20) return {lead, c0 == c0_controls::escaped ? size_t{1} : size_t{0}};
  if (!may_lead_held_back(lead)) return {0, 0};
  if (lead == 0x7F) return {lead, 1};
  const size_t left = static_cast<size_t>(end - at);
  if (left < 2) return {0, 0};
  const unsigned char second = at[1];
  if (lead == 0xC2 && second >= 0x80 && second <= 0x9F) return {second, 2};  // U+0080..U+009F
  if (lead == 0xD8 && second == 0x9C) return {0x061C, 2};
  if (lead != 0xE2 || left < 3 || (second != 0x80 && second != 0x81)) return {0, 0};
  const unsigned char third = at[2];
  if (third < 0x80 || third > 0xBF) return {0, 0};
  const char32_t code_point = 0x2000 | ((second & 0x3FU) << 6U) | (third & 0x3FU);
  const bool escaped = (code_point >= 0x200E && code_point <= 0x200F) ||
                       (code_point >= 0x2028 && code_point <= 0x202E) ||
                       (code_point >= 0x2066 && code_point <= 0x2069);
  return {code_point, escaped ? size_t{3} : size_t{0}};
}

namespace {

constexpr uint64_t every_byte = 0x0101010101010101;
constexpr uint64_t high_bits = 0x8080808080808080;

// Whether any of eight bytes may begin a character to escape: DEL, a byte
// of a character beyond ASCII, or (when they are escaped) a C0 control. Most
// texts are ASCII, and this passes them eight bytes at a time.
bool may_begin_one(uint64_t word, c0_controls c0) {
  // Per byte: its own high bit, set from 0x80 up; one more than its low seven
  // bits, which sets the high bit for 0x7F alone; and 0x60 more, which leaves
  // it clear below 0x20 alone. No sum carries into the next byte.
  const uint64_t low_seven = word & ~high_bits;
  uint64_t flagged = word | (low_seven + every_byte);
  if (c0 == c0_controls::escaped) flagged |= ~(low_seven + 0x60 * every_byte);
  return (flagged & high_bits) != 0;
}

// Whether one byte may begin a character to escape, as may_begin_one asks
// of eight.
bool may_begin(unsigned char byte, c0_controls c0) {
  return byte >= 0x7F || (byte < 0x20 && c0 == c0_controls::escaped);
}

// The first character to escape in [from, end), or end.
const unsigned char* find_held_back(const unsigned char* from, const unsigned char* end,
                                    c0_controls c0) {
  const unsigned char* at = from;
  for (; static_cast<size_t>(end - at) >= sizeof(uint64_t); at += sizeof(uint64_t)) {
    uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    if (!may_begin_one(word, c0)) continue;
    // A character may run on into the next word: the look at each byte
    // reads as far as the text goes.
    for (size_t i = 0; i < sizeof word; ++i) {
      if (may_begin(at[i], c0) && held_back_at(at + i, end, c0).length != 0) return at + i;
    }
  }
  for (; at != end; ++at) {
    if (may_begin(*at, c0) && held_back_at(at, end, c0).length != 0) return at;
  }
  return end;
}

void append_escape(std::string& out, char32_t code_point) {
  char escape[json_escape_bytes];
  out.append(escape, write_json_escape(escape, code_point));
}

// Appends [held, end) to `out` escaped, `held` being its first character to
// escape.
void append_from_held(std::string& out, const unsigned char* held, const unsigned char* end,
                      c0_controls c0) {
  const unsigned char* run = held;
  while (held != end) {
    out.append(run, held);
    const held_back character = held_back_at(held, end, c0);
    append_escape(out, character.code_point);
    run = held + character.length;
    held = find_held_back(run, end, c0);
  }
  out.append(run, end);
}

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

size_t first_held_back(std::string_view text, c0_controls c0) {
  const unsigned char* const begin = bytes_of(text);
  return static_cast<size_t>(find_held_back(begin, begin + text.size(), c0) - begin);
}

std::optional<std::string> escaped_copy(std::string_view text, c0_controls c0) {
  const unsigned char* const begin = bytes_of(text);
  const unsigned char* const end = begin + text.size();
  const unsigned char* held = find_held_back(begin, end, c0);
  if (held == end) return std::nullopt;

  std::string escaped;
  // Room for a few escapes; a text full of them grows as it must.
  escaped.reserve(text.size() + 16);
  escaped.append(begin, held);
  append_from_held(escaped, held, end, c0);
  return escaped;
}
