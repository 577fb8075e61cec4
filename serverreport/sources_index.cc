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

std::vector<size_t>* sources_index::positions_of(const char* device_id) {
  if (device_id == nullptr) return lists_absent_id_ ? &without_device_id_ : nullptr;
  auto found = by_device_id_.find(device_id);
  return found != by_device_id_.end() ? &found->second : nullptr;
}

void sources_index::add(const char* device_id, size_t position) {
  std::vector<size_t>* positions = positions_of(device_id);
  if (positions != nullptr) positions->push_back(position);
}

const std::vector<size_t>& sources_index::on_device(const char* device_id) const {
  if (device_id == nullptr) return without_device_id_;
  auto found = by_device_id_.find(device_id);
  return found != by_device_id_.end() ? found->second : none_;
}
