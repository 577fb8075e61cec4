/*
 * Writes the scalars whose JSON text is cheap to make straight onto the caller's string, and turns
 * the rest away so that json_dumps can do them. Numbers are formed in a stack buffer and appended
 * from there; a string is first scanned whole, then quoted byte by byte.
 */
#include "json_scalar_text.h"

#include <array>
#include <string_view>

#include "json_escape.h"
#include "json_number_text.h"

namespace {

void append_integer(std::string& out, json_int_t value) {
  std::array<char, json_number_text_bytes> text{};
  out.append(text.data(), write_json_integer(text.data(), value));
}

void append_real(std::string& out, double value) {
  std::array<char, json_number_text_bytes> text{};
  out.append(text.data(), write_json_real(text.data(), value));
}

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    // Plain char may be signed: uncast, 0xC3 would compare as a negative number and pass for
    // ASCII.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// As jansson quotes a string: '"' and '\' escaped, the C0 controls as their
// letter escape or \u and four upper-case hex digits, nothing else changed.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && c != '"' && c != '\\') {
      out += c;
      continue;
    }
    char escape[json_escape_bytes];
    out.append(escape, write_json_escape(escape, byte));
  }
  out += '"';
}

}  // namespace

bool append_json_scalar(std::string& out, const json_t* value) {
  // A null pointer takes an object's path to the default, since json_typeof reads through its
  // argument.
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
      // Tested before the opening quote goes out, so that a refusal leaves `out` untouched.
      if (!is_ascii(text)) return false;
      append_quoted(out, text);
      return true;
    }
    default:
      return false;
  }
}
