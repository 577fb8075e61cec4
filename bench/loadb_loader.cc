// The loader as the library had it before its fast one: json_loadb alone.
// Linked into the floor in place of util/src/json_loader.cc, under the
// library's very fetches, it shows what time and memory the fast loader saves.
#include "json_loader.h"

json_t* load_json(padded_text&& text, bool* /*text_needed*/) {
  json_error_t error;
  return json_loadb(text.text().data(), text.text().size(), JSON_DECODE_ANY, &error);
}
