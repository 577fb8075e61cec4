#include "json_string_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "json_escape.h"
#include "text_escape.h"
#include "utf8_check.h"

namespace {

constexpr bool is_escaped_by_jansson(unsigned char byte) {
  return byte < 0x20 || byte == '"' || byte == '\\';
}

// The bytes of a checked text that go out as they are. Of the bytes beyond
// ASCII, only the leads of the characters that the escape rule holds back
// need a look; the rest of a character that is UTF-8 passes unseen.
constexpr std::array<bool, 256> make_plain_bytes() {
  std::array<bool, 256> plain{};
  for (unsigned byte = 0; byte != plain.size(); ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    plain[byte] = !is_escaped_by_jansson(b) && !may_lead_held_back(b);
  }
  return plain;
}
constexpr std::array<bool, 256> plain_bytes = make_plain_bytes();

// A checked text is written in runs whose every escape fits one request for
// room, the quotes beside them.
constexpr size_t run_bytes = (document_blocks::largest_room - 2) / json_escape_bytes;

// Writes the checked text from `at` up to `stop` (or the end of the
// character that runs past it) at `out`, which has room for json_escape_bytes
// bytes for each byte of it; returns where the writing ends and moves `at`.
char* write_run(document_blocks& blocks, char* out, const unsigned char*& at,
                const unsigned char* stop, const unsigned char* end) {
  const unsigned char* from = at;
  while (from < stop) {
    const unsigned char byte = *from;
    if (plain_bytes[byte]) [[likely]] {
      *out++ = static_cast<char>(byte);
      ++from;
      continue;
    }
    if (is_escaped_by_jansson(byte)) {
      out = write_json_escape(out, byte);
      ++from;
      continue;
    }
    // DEL, or the lead of a character beyond ASCII that the rule may hold
    // back; the text is UTF-8, so the character is whole. One it does not
    // hold back goes out a byte at a time, its other bytes plain.
    const held_back character = held_back_at(from, end, c0_controls::kept);
    if (character.length == 0) {
      *out++ = static_cast<char>(byte);
      ++from;
      continue;
    }
    out = write_json_escape(out, character.code_point);
    blocks.add_escape_growth(json_escape_bytes - character.length);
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
    out.advance_to(write_run(out, out.room(run_bytes * json_escape_bytes), at, stop, end));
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
    char* at = out.room(size * json_escape_bytes + 2);
    *at++ = '"';
    const unsigned char* from = begin;
    at = write_run(out, at, from, begin + size, begin + size);
    *at++ = '"';
    out.advance_to(at);
    return true;
  }
  write_quote(out);
  write_checked(out, begin, begin + size);
  write_quote(out);
  return true;
}
