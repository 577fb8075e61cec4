// The look-ups answered from an index of the configuration they are given,
// built on the first call for that document: one pass over a collection, then
// constant expected time per call.
#ifndef VELMARUTILS_CONFIG_INDEX_H_
#define VELMARUTILS_CONFIG_INDEX_H_

#include <jansson.h>

// What scan_find_resource and scan_source_is_schedulable give for the
// document as it was indexed; none of the arguments is null. Where the index
// cannot be built for want of memory, the scan answers. Any thread may call
// them at any time.
json_t* indexed_find_resource(json_t* configuration, const char* collection, const char* key,
                              const char* value) noexcept;
int indexed_source_is_schedulable(json_t* configuration, const char* source_id) noexcept;

// Lets the index and its reference on the document go. Every fetch calls it
// first, so that the document a caller has released is freed before the next
// one is read.
void release_configuration_index() noexcept;

#endif  // VELMARUTILS_CONFIG_INDEX_H_
