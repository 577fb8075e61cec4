// One of the documents the report prints whole, masked.
#ifndef SERVERREPORT_MASKED_DOCUMENT_H_
#define SERVERREPORT_MASKED_DOCUMENT_H_

#include <jansson.h>

#include <span>

#include "document_blocks.h"
#include "mask_entry.h"
#include "output.h"

// Writes `document` (borrowed, left as it is) masked by `masks`, as
// document_writer.h writes it, followed by a newline; "(null)" on a line of
// its own where it cannot be written whole.
void print_masked_document(const json_t* document, std::span<const mask_entry> masks,
                           const document_blocks::sink_function& sink = write_out,
                           size_t block_bytes = document_block_bytes);

#endif  // SERVERREPORT_MASKED_DOCUMENT_H_
