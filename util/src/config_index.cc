#include "config_index.h"

#include <memory>
#include <mutex>

#include "config_scan.h"
#include "document_index.h"

namespace {

// One document is indexed at a time: the report looks up in one
// configuration, then fetches the next. The index goes at process exit at
// the latest, so that nothing of it is left for a leak checker.
struct index_slot {
  std::mutex guard;
  std::unique_ptr<document_index> index;
};
index_slot slot;

// The index of `configuration`, built on the first call for it. The index
// of another document goes first: its reference may be the last.
document_index& index_for(json_t* configuration) {
  if (slot.index == nullptr || slot.index->document() != configuration) {
    slot.index.reset();
    slot.index = std::make_unique<document_index>(configuration);
  }
  return *slot.index;
}

}  // namespace

json_t* indexed_find_resource(json_t* configuration, const char* collection, const char* key,
                              const char* value) noexcept {
  const std::scoped_lock lock(slot.guard);
  try {
    return index_for(configuration).find_resource(collection, key, value);
  } catch (...) {
    // Short of memory: the index goes, and with it what it held.
    slot.index.reset();
    return scan_find_resource(configuration, collection, key, value);
  }
}

int indexed_source_is_schedulable(json_t* configuration, const char* source_id) noexcept {
  const std::scoped_lock lock(slot.guard);
  try {
    return index_for(configuration).source_is_schedulable(source_id);
  } catch (...) {
    slot.index.reset();
  }
  try {
    return scan_source_is_schedulable(configuration, source_id);
  } catch (...) {
    return 0;
  }
}

void release_configuration_index() noexcept {
  const std::scoped_lock lock(slot.guard);
  slot.index.reset();
}
