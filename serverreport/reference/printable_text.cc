/*
 * Both constructors settle on one pointer to print and add an escaped copy only where the text
 * needs one, which c_str() then prefers.
 */
#include "printable_text.h"

#include <utility>

#include "config_reading.h"
#include "output.h"
#include "text_escape.h"

namespace {

json_text as_json_text(const json_t* value) {
  if (value == nullptr) return nullptr;
  return json_text(json_dumps(value, JSON_ENCODE_ANY));
}

}  // namespace

printable_text::printable_text(const char* text)
    : shown_(shown(text)), escaped_(escaped_copy(shown_, c0_controls::escaped)) {}

// Members initialise in declaration order, so json_ already owns the text when shown_ takes its
// pointer.
printable_text::printable_text(json_text json)
    : json_(std::move(json)),
      shown_(shown(json_.get())),
      escaped_(escaped_copy(shown_, c0_controls::kept)) {
  // A document's text can be large: keep one copy of it, not two.
  if (escaped_) {
    json_.reset();
    shown_ = nullptr;
  }
}

printable_text text_cell(const json_t* value) { return printable_text(as_text(value)); }

printable_text json_cell(const json_t* value) { return printable_text(as_json_text(value)); }
