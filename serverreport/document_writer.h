// A whole document written as the report shows it, straight from the tree:
// the text that json_dump_callback gives at JSON_INDENT(2) once the masks
// have been applied in their order, escaped by the escape rule with the C0
// controls kept (text_escape.h), byte for byte, but with the tree left as it
// is, for the library may hand the same tree out again.
//
// The masks are worked out along the way (mask_plan.h) for the path they
// take from the root: a container that stands at two places in one tree
// (no parser makes one) is masked at the place a mask names, where masking
// it in place would change it at both.
#ifndef SERVERREPORT_DOCUMENT_WRITER_H_
#define SERVERREPORT_DOCUMENT_WRITER_H_

#include <jansson.h>

#include <span>

#include "document_blocks.h"
#include "mask_entry.h"

// Writes `document` masked by `masks` to `out` and returns true. Returns
// false where jansson's dump fails, having written what it writes by then: a
// document that is neither an object nor an array (nothing), a string that
// is not UTF-8 (json_string_text.h) or a container that holds itself
// (everything before its opening bracket). A key that is not UTF-8 is cut
// short as such a string is, and the document goes on, as in jansson's.
bool write_masked_document(document_blocks& out, const json_t* document,
                           std::span<const mask_entry> masks);

// Writes `value`, of any kind, as json_dumps(value, JSON_ENCODE_ANY) writes
// it, all on one line, escaped as write_masked_document escapes it, and
// returns true. Returns false where json_dumps fails (a string that is not
// UTF-8, a container that holds itself), having written part of it.
bool write_one_line(document_blocks& out, const json_t* value);

#endif  // SERVERREPORT_DOCUMENT_WRITER_H_
