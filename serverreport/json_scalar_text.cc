#include "json_scalar_text.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// As jansson writes a real: "%.17g", then ".0" where that reads as an
// integer, and the exponent without its '+' or leading zeros.
void append_real(std::string& out, double value) {
  std::array<char, 40> text{};
  // Specified as printf's "%.17g" in the C locale, which jansson's text is.
  const std::to_chars_result made =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 17);
  std::string_view number(text.data(), static_cast<size_t>(made.ptr - text.data()));
  const size_t exponent = number.find('e');
  if (exponent == std::string_view::npos) {
    out += number;
    if (number.find('.') == std::string_view::npos) out += ".0";
    return;
  }
  out += number.substr(0, exponent + 1);
  size_t digits = exponent + 1;
  if (number[digits] == '-') out += number[digits];
  if (number[digits] == '-' || number[digits] == '+') ++digits;
  while (digits + 1 < number.size() && number[digits] == '0') ++digits;
  out += number.substr(digits);
}

void append_integer(std::string& out, json_int_t value) {
  std::array<char, 24> text{};
  const std::to_chars_result made = std::to_chars(text.data(), text.data() + text.size(), value);
  out.append(text.data(), made.ptr);
}

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// As jansson quotes a string: '"' and '\' escaped, the C0 controls as their
// letter escape or \u and four upper-case hex digits, nothing else changed.
void append_quoted(std::string& out, std::string_view text) {
  static constexpr char hex_digits[] = "0123456789ABCDEF";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && c != '"' && c != '\\') {
      out += c;
      continue;
    }
    out += '\\';
    switch (c) {
      case '"':
      case '\\':
        out += c;
        break;
      case '\b':
        out += 'b';
        break;
      case '\f':
        out += 'f';
        break;
      case '\n':
        out += 'n';
        break;
      case '\r':
        out += 'r';
        break;
      case '\t':
        out += 't';
        break;
      default:
        out += "u00";
        out += hex_digits[byte >> 4U];
        out += hex_digits[byte & 0xFU];
    }
  }
  out += '"';
}

}  // namespace

bool append_json_scalar(std::string& out, const json_t* value) {
  switch (value != nullptr ? json_typeof(value) : JSON_OBJECT) {
    case JSON_NULL:
      out += "null";
      return true;
    case JSON_TRUE:
      out += "true";
      return true;
    case JSON_FALSE:
      out += "false";
      return true;
    case JSON_INTEGER:
      append_integer(out, json_integer_value(value));
      return true;
    case JSON_REAL:
      append_real(out, json_real_value(value));
      return true;
    case JSON_STRING: {
      const std::string_view text(json_string_value(value), json_string_length(value));
      if (!is_ascii(text)) return false;
      append_quoted(out, text);
      return true;
    }
    default:
      return false;
  }
}
