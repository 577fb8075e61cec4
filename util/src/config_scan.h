// The look-ups answered by reading the configuration as it is now: what the
// index must give for every call, and what answers when it cannot be built.
#ifndef VELMARUTILS_CONFIG_SCAN_H_
#define VELMARUTILS_CONFIG_SCAN_H_

#include <jansson.h>

// The first object of the named collection whose member `key` is the string
// `value`, or null; none of the texts is null.
json_t* scan_find_resource(json_t* configuration, const char* collection, const char* key,
                           const char* value);

// 1 when a schedulable source selection names a source selection whose
// "source" is this source, else 0; `source_id` is not null. Throws
// std::bad_alloc when memory runs out.
int scan_source_is_schedulable(json_t* configuration, const char* source_id);

#endif  // VELMARUTILS_CONFIG_SCAN_H_
