/*
 * Numbers the distinct device ids, then groups the rows by those numbers with a counting sort.
 * Rows are numbered through device_of and handed to list_rows, after which on_device can cut out
 * one device's span.
 */
#include "sources_index.h"

#include <numeric>

#include "config_reading.h"

sources_index::sources_index(const json_t* devices) : device_of_id_(json_array_size(devices)) {
  array_walk(devices, [this](const json_t* device) {
    const char* id = as_text(object_step(device, "id"));
    if (id == nullptr) {
      lists_absent_id_ = true;
    } else if (device_of_id_.add_first(id, devices_)) {
      ++devices_;
    }
  });
}

size_t sources_index::device_of(const char* device_id) const {
  // The absent id's number is devices_, one past the last id, so it is settled only when the
  // constructor has finished.
  if (device_id == nullptr) return lists_absent_id_ ? devices_ : no_device;
  const size_t* device = device_of_id_.find(device_id);
  return device != nullptr ? *device : no_device;
}

void sources_index::list_rows(const std::vector<size_t>& device_of_row) {
  // Counted first, so that every device's rows lie together in one array.
  const size_t places = devices_ + 1;  // the ids', then the absent id's
  first_row_.assign(places + 1, 0);
  // With one id and rows on devices {1, 0, 1}, the counts {0, 1, 2} sum to the starts {0, 1, 3},
  // and rows_ becomes {1, 0, 2}.
  for (const size_t device : device_of_row) ++first_row_[device + 1];
  std::partial_sum(first_row_.begin(), first_row_.end(), first_row_.begin());
  std::vector<size_t> next_row(first_row_.begin(), first_row_.end() - 1);
  rows_.resize(device_of_row.size());
  for (size_t row = 0; row < device_of_row.size(); ++row)
    rows_[next_row[device_of_row[row]]++] = row;
}

std::span<const size_t> sources_index::on_device(const char* device_id) const {
  const size_t device = device_of(device_id);
  // Before list_rows has run, first_row_ is empty and this gives no rows.
  if (device == no_device || device + 1 >= first_row_.size()) return {};
  return std::span<const size_t>(rows_).subspan(first_row_[device],
                                                first_row_[device + 1] - first_row_[device]);
}
