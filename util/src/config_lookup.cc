// Look-ups in the configuration, the library's C interface to them.
#include "config_index.h"
#include "velmarutils.h"

extern "C" {

// The object returned is borrowed from the configuration, so the caller must not release it.
json_t* util_conf_find_resource(json_t* configuration, const char* collection, const char* key,
                                const char* value) {
  // The indexed look-up requires non-null arguments; its fallback scan calls strlen on `value`.
  if (configuration == nullptr || collection == nullptr || key == nullptr || value == nullptr)
    return nullptr;
  return indexed_find_resource(configuration, collection, key, value);
}

int util_conf_source_is_schedulable(json_t* configuration, const char* source_id) {
  // A null argument gives the same 0 as a source that is not schedulable.
  if (configuration == nullptr || source_id == nullptr) return 0;
  return indexed_source_is_schedulable(configuration, source_id);
}

}  // extern "C"
