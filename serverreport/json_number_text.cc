#include "json_number_text.h"

#include <algorithm>
#include <charconv>

char* write_json_integer(char* out, json_int_t value) {
  return std::to_chars(out, out + json_number_text_bytes, value).ptr;
}

char* write_json_real(char* out, double value) {
  // Specified as printf's "%.17g" in the C locale, which jansson's text is.
  char* const end =
      std::to_chars(out, out + json_number_text_bytes, value, std::chars_format::general, 17).ptr;
  char* const exponent = std::find(out, end, 'e');
  if (exponent == end) {
    if (std::find(out, end, '.') != end) return end;
    end[0] = '.';
    end[1] = '0';
    return end + 2;
  }
  char* kept = exponent + 1;
  const char* digits = kept;
  if (*digits == '-') ++kept;
  if (*digits == '-' || *digits == '+') ++digits;
  while (digits + 1 < end && *digits == '0') ++digits;
  return std::copy(digits, static_cast<const char*>(end), kept);
}
