/*
 * Dumps a value as text; JSON_ENCODE_ANY lets bare scalars through.
 */
#include "config_reading.h"

json_text as_json_text(const json_t* value) {
  if (value == nullptr) return nullptr;
  return json_text(json_dumps(value, JSON_ENCODE_ANY));
}
