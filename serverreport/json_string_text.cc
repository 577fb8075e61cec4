#include "json_string_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "utf8_check.h"

namespace {

constexpr bool is_escaped_by_jansson(unsigned char byte) {
  return byte < 0x20 || byte == '"' || byte == '\\';
}

// The bytes of a checked text that go out as they are. Of the bytes beyond
// ASCII, only the three leads of the characters that the escape rule holds
// back need a look; the rest of a character that is UTF-8 passes unseen.
constexpr std::array<bool, 256> make_plain_bytes() {
  std::array<bool, 256> plain{};
  for (unsigned byte = 0; byte != plain.size(); ++byte) {
    plain[byte] = !is_escaped_by_jansson(static_cast<unsigned char>(byte)) && byte != 0x7F &&
                  byte != 0xC2 && byte != 0xD8 && byte != 0xE2;
  }
  return plain;
}
constexpr std::array<bool, 256> plain_bytes = make_plain_bytes();

// The most that one byte of text can become: a control as \u and four hex digits.
constexpr size_t longest_escape = 6;

// A checked text is written in runs whose every escape fits one request for
// room, the quotes beside them.
constexpr size_t run_bytes = (document_blocks::largest_room - 2) / longest_escape;

char* write_u_escape(char* out, char32_t code_point) {
  static constexpr char hex_digits[] = "0123456789ABCDEF";
  out[0] = '\\';
  out[1] = 'u';
  for (size_t i = 0; i < 4; ++i) out[2 + i] = hex_digits[(code_point >> (12 - 4 * i)) & 0xFU];
  return out + longest_escape;
}

char* write_jansson_escape(char* out, unsigned char byte) {
  char letter = 0;
  switch (byte) {
    case '"':
    case '\\':
      letter = static_cast<char>(byte);
      break;
    case '\b':
      letter = 'b';
      break;
    case '\f':
      letter = 'f';
      break;
    case '\n':
      letter = 'n';
      break;
    case '\r':
      letter = 'r';
      break;
    case '\t':
      letter = 't';
      break;
    default:
      return write_u_escape(out, byte);
  }
  out[0] = '\\';
  out[1] = letter;
  return out + 2;
}

// A character of a checked text that begins with 0xC2, 0xD8 or 0xE2.
struct lead_character {
  char32_t code_point;
  size_t length;
  bool held_back;
};

lead_character character_at(const unsigned char* at) {
  const unsigned char second = at[1];
  if (at[0] == 0xC2) return {second, 2, second <= 0x9F};  // U+0080..U+009F
  if (at[0] == 0xD8) return {0x0600U | (second & 0x3FU), 2, second == 0x9C};
  const char32_t code_point = 0x2000U | ((second & 0x3FU) << 6U) | (at[2] & 0x3FU);
  const bool held_back = (code_point >= 0x200E && code_point <= 0x200F) ||
                         (code_point >= 0x2028 && code_point <= 0x202E) ||
                         (code_point >= 0x2066 && code_point <= 0x2069);
  return {code_point, 3, held_back && second <= 0x81};
}

// Writes the checked text from `at` up to `stop` (or the end of the
// character that runs past it) at `out`, which has room for longest_escape
// bytes for each byte of it; returns where the writing ends and moves `at`.
char* write_run(document_blocks& blocks, char* out, const unsigned char*& at,
                const unsigned char* stop) {
  const unsigned char* from = at;
  while (from < stop) {
    const unsigned char byte = *from;
    if (plain_bytes[byte]) [[likely]] {
      *out++ = static_cast<char>(byte);
      ++from;
      continue;
    }
    if (is_escaped_by_jansson(byte)) {
      out = write_jansson_escape(out, byte);
      ++from;
      continue;
    }
    if (byte == 0x7F) {
      out = write_u_escape(out, byte);
      blocks.add_escape_growth(longest_escape - 1);
      ++from;
      continue;
    }
    const lead_character character = character_at(from);
    if (character.held_back) {
      out = write_u_escape(out, character.code_point);
      blocks.add_escape_growth(longest_escape - character.length);
    } else {
      std::memcpy(out, from, character.length);
      out += character.length;
    }
    from += character.length;
  }
  at = from;
  return out;
}

void write_quote(document_blocks& out) {
  char* at = out.room(1);
  *at = '"';
  out.advance_to(at + 1);
}

// Writes the checked text [at, end) without quotes.
void write_checked(document_blocks& out, const unsigned char* at, const unsigned char* end) {
  while (at < end) {
    const unsigned char* const stop = at + std::min(run_bytes, static_cast<size_t>(end - at));
    out.advance_to(write_run(out, out.room(run_bytes * longest_escape), at, stop));
  }
}

}  // namespace

bool write_json_string(document_blocks& out, const char* text, size_t size) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(text);
  const size_t valid = utf8_valid_length(text, size);
  if (valid != size) [[unlikely]] {
    // jansson writes a run of its text when it meets a character it escapes;
    // the run in which it meets the fault is never written.
    size_t written = valid;
    while (written > 0 && !is_escaped_by_jansson(begin[written - 1])) --written;
    write_quote(out);
    write_checked(out, begin, begin + written);
    return false;
  }
  // Nearly every string and key is short: one request for room, quotes and all.
  if (size <= run_bytes) [[likely]] {
    char* at = out.room(size * longest_escape + 2);
    *at++ = '"';
    const unsigned char* from = begin;
    at = write_run(out, at, from, begin + size);
    *at++ = '"';
    out.advance_to(at);
    return true;
  }
  write_quote(out);
  write_checked(out, begin, begin + size);
  write_quote(out);
  return true;
}
