// A string or a key of a document as the report writes it: quoted and
// escaped as jansson's dump writes it, and in the same pass each character
// that jansson leaves raw but the escape rule holds back (text_escape.h, the
// C0 controls being jansson's already) written as \u and four upper-case hex
// digits, as escaping jansson's text afterwards would.
#ifndef SERVERREPORT_JSON_STRING_TEXT_H_
#define SERVERREPORT_JSON_STRING_TEXT_H_

#include <cstddef>

#include "document_blocks.h"

// Writes [text, text + size) quoted to `out` and returns true. Where the text
// is not UTF-8 (utf8_check.h), writes what jansson's dump has written when
// it gives up, and returns false: the opening quote and the text up to the
// last character that jansson escapes before the fault, without the run
// after it or the closing quote.
bool write_json_string(document_blocks& out, const char* text, size_t size);

#endif  // SERVERREPORT_JSON_STRING_TEXT_H_
