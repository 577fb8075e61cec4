// How the report printed a masked document before it wrote documents
// straight from the tree: the masks applied in place, jansson's dump at
// JSON_INDENT(2) escaped a block at a time, and the same line where the dump
// failed. What print_masked_document must give, byte for byte.
#ifndef SERVERREPORT_REFERENCE_REFERENCE_DOCUMENT_H_
#define SERVERREPORT_REFERENCE_REFERENCE_DOCUMENT_H_

#include <jansson.h>

#include <span>

#include "escaped_blocks.h"
#include "mask_entry.h"

// Changes `document`: masks it in place.
void reference_masked_document(json_t* document, std::span<const mask_entry> masks,
                               escaped_blocks::sink_function sink, size_t block_bytes);

#endif  // SERVERREPORT_REFERENCE_REFERENCE_DOCUMENT_H_
