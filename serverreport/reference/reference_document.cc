/*
 * Masks the document first, then streams its indented dump through escaped_blocks to the sink.
 */
#include "reference_document.h"

#include "in_place_masks.h"

void reference_masked_document(json_t* document, std::span<const mask_entry> masks,
                               escaped_blocks::sink_function sink, size_t block_bytes) {
  apply_masks(document, masks);
  escaped_blocks text(sink, block_bytes);
  if (json_dump_callback(document, escaped_blocks::append, &text, JSON_INDENT(2)) == 0) {
    text.finish();
    sink("\n", 1);
    return;
  }
  // Text already sent is flushed and its line closed, so "(null)" starts a line of its own.
  if (text.handed_over()) {
    text.finish();
    sink("\n", 1);
  }
  sink("(null)\n", 7);
}
