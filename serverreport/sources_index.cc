#include "sources_index.h"

#include "config_reading.h"

sources_index::sources_index(const json_t* sources) {
  array_walk(sources, [this](const json_t* source) {
    const char* device_id = as_text(object_step(object_step(source, "device"), "id"));
    if (device_id == nullptr)
      without_device_id_.push_back(source);
    else
      by_device_id_[device_id].push_back(source);
  });
}

const std::vector<const json_t*>& sources_index::on_device(const char* device_id) const {
  if (device_id == nullptr) return without_device_id_;
  auto found = by_device_id_.find(device_id);
  return found != by_device_id_.end() ? found->second : none_;
}
