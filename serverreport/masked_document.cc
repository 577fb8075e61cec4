#include "masked_document.h"

#include <cstring>

#include "document_writer.h"

void print_masked_document(const json_t* document, std::span<const mask_entry> masks,
                           const document_blocks::sink_function& sink, size_t block_bytes) {
  document_blocks text(sink, block_bytes);
  if (write_masked_document(text, document, masks)) {
    text.finish();
    sink("\n", 1);
    return;
  }
  // Only an object or an array is written. A document that fails part-way (a
  // string that is not UTF-8, a document that holds itself: none that a
  // parser makes) has had its first blocks written already once it is a
  // block long; what was written of it stays, and the line that says it
  // could not be had follows.
  if (text.handed_over()) {
    text.finish();
    sink("\n", 1);
  }
  const char* const missing = shown(nullptr);
  sink(missing, std::strlen(missing));
  sink("\n", 1);
}
