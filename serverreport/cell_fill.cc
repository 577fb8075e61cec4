#include "cell_fill.h"

#include "config_reading.h"
#include "output.h"
#include "text_escape.h"

std::string_view text_of_member(const json_t* value, std::optional<std::string>& escaped) {
  const char* const text = as_text(value);
  if (text == nullptr) return shown(text);
  // "%s" prints a text up to its first NUL, which the escape rule holds
  // back: one scan finds where the text ends and whether it needs a copy.
  const std::string_view whole(text, json_string_length(value));
  const size_t held = first_held_back(whole, c0_controls::escaped);
  if (held == whole.size() || whole[held] == '\0') return whole.substr(0, held);
  escaped = escaped_copy(whole.substr(0, whole.find('\0')), c0_controls::escaped);
  return escaped ? std::string_view(*escaped) : whole.substr(0, held);
}

void append_text(std::string& line, const json_t* value) {
  std::optional<std::string> escaped;
  line += text_of_member(value, escaped);
}
