// A document's text as the report writes it now and as it wrote it before,
// kept in memory to be compared.
#ifndef SERVERREPORT_REFERENCE_DOCUMENT_TEXTS_H_
#define SERVERREPORT_REFERENCE_DOCUMENT_TEXTS_H_

#include <jansson.h>

#include <span>
#include <string>

#include "mask_entry.h"

// print_masked_document's text, in blocks of `block_bytes`.
std::string written_text(const json_t* document, std::span<const mask_entry> masks,
                         size_t block_bytes);

// reference_masked_document's text, in blocks of `block_bytes`. With masks,
// they are applied to a copy (a document that holds itself cannot be
// copied, and takes none).
std::string reference_text(json_t* document, std::span<const mask_entry> masks, size_t block_bytes);

#endif  // SERVERREPORT_REFERENCE_DOCUMENT_TEXTS_H_
