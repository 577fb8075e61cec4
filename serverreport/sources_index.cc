#include "sources_index.h"

void sources_index::add(const char* device_id, size_t position) {
  if (device_id == nullptr)
    without_device_id_.push_back(position);
  else
    by_device_id_[device_id].push_back(position);
}

const std::vector<size_t>& sources_index::on_device(const char* device_id) const {
  if (device_id == nullptr) return without_device_id_;
  auto found = by_device_id_.find(device_id);
  return found != by_device_id_.end() ? found->second : none_;
}
