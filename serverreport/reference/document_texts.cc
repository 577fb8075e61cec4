/*
 * Collects what each writer hands to its sink in one string that both functions share, so neither
 * may run while the other does.
 */
#include "document_texts.h"

#include "json_owner.h"
#include "masked_document.h"
#include "reference_document.h"

namespace {

std::string handed;

void keep(const char* text, size_t size) { handed.append(text, size); }

}  // namespace

std::string written_text(const json_t* document, std::span<const mask_entry> masks,
                         size_t block_bytes) {
  handed.clear();
  print_masked_document(document, masks, keep, block_bytes);
  return std::move(handed);
}

std::string reference_text(json_t* document, std::span<const mask_entry> masks,
                           size_t block_bytes) {
  // With no masks the document itself serves, under an extra reference; a failed copy leaves the
  // text empty.
  const json_ref copy(masks.empty() ? json_incref(document) : json_deep_copy(document));
  handed.clear();
  if (copy) reference_masked_document(copy.get(), masks, keep, block_bytes);
  return std::move(handed);
}
