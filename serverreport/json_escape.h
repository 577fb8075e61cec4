// A character written as a JSON escape, spelt as jansson spells it: \" and
// \\, the letter escapes \b \f \n \r \t, and otherwise \u with four
// upper-case hex digits. The documents, the table cells and the escape rule
// all write their escapes through it.
#ifndef SERVERREPORT_JSON_ESCAPE_H_
#define SERVERREPORT_JSON_ESCAPE_H_

#include <cstddef>

// The most one escape takes: \u and four hex digits.
inline constexpr size_t json_escape_bytes = 6;

// Writes the escape of `code_point` (at most U+FFFF) at `out` and returns
// where it ends.
inline char* write_json_escape(char* out, char32_t code_point) {
  out[0] = '\\';
  char letter = 0;
  switch (code_point) {
    case '"':
    case '\\':
      letter = static_cast<char>(code_point);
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
    default: {
      static constexpr char hex_digits[] = "0123456789ABCDEF";
      out[1] = 'u';
      for (size_t i = 0; i < 4; ++i) out[2 + i] = hex_digits[(code_point >> (12 - 4 * i)) & 0xFU];
      return out + json_escape_bytes;
    }
  }
  out[1] = letter;
  return out + 2;
}

#endif  // SERVERREPORT_JSON_ESCAPE_H_
