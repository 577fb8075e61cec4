/*
 * Sorts source positions into groups whose ids are fixed by the constructor: add fills only groups
 * that exist, so a position under an unlisted id is dropped. Absent ids are kept apart, in a flag
 * and a vector of their own, because a string_view key cannot be made from a null pointer.
 */
#include "sources_index.h"

#include "config_reading.h"

sources_index::sources_index(const json_t* devices) {
  array_walk(devices, [this](const json_t* device) {
    const char* id = as_text(object_step(device, "id"));
    if (id == nullptr)
      lists_absent_id_ = true;
    else
      by_device_id_.try_emplace(id);
  });
}

bool sources_index::lists(const char* device_id) const {
  return device_id == nullptr ? lists_absent_id_ : by_device_id_.contains(device_id);
}

void sources_index::add(const char* device_id, size_t position) {
  if (device_id == nullptr) {
    if (lists_absent_id_) without_device_id_.push_back(position);
    return;
  }
  auto found = by_device_id_.find(device_id);
  if (found != by_device_id_.end()) found->second.push_back(position);
}

const std::vector<size_t>& sources_index::on_device(const char* device_id) const {
  if (device_id == nullptr) return without_device_id_;
  auto found = by_device_id_.find(device_id);
  // The result is a reference, so an unknown id needs a lasting empty vector to refer to, and the
  // look-up adds no group.
  return found != by_device_id_.end() ? found->second : none_;
}
