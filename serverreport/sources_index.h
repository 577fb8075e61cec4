// The sources of the configuration grouped by the id of their device, so that
// every device finds its rows without a walk over all sources.
#ifndef SERVERREPORT_SOURCES_INDEX_H_
#define SERVERREPORT_SOURCES_INDEX_H_

#include <jansson.h>

#include <cstddef>
#include <span>
#include <vector>

#include "text_map.h"

class sources_index {
 public:
  // What device_of gives for an id that no device has.
  static constexpr size_t no_device = ~size_t{0};

  // Takes the "id" texts of the elements of `devices` (anything that is not
  // an array has none), null where one is absent, as the ids whose sources
  // are kept.
  explicit sources_index(const json_t* devices);

  // Which of the devices' ids the text `device_id` is (null: an absent id),
  // or no_device where no device has it. Ids match byte for byte, letter
  // case included.
  size_t device_of(const char* device_id) const;

  // Takes the device_of of every row's source, in row order, as the rows to
  // list: once a row, in row order.
  void list_rows(const std::vector<size_t>& device_of_row);

  // The rows listed for the device id `device_id` (null: an absent one), in
  // row order.
  std::span<const size_t> on_device(const char* device_id) const;

  // Every row listed, device after device in the order their ids first
  // stand in: each span of on_device lies within it, so that a walk of the
  // devices in their order finds the rows it will come to next after the
  // span it walks.
  std::span<const size_t> listed_rows() const { return rows_; }

 private:
  // Every source asks for its device: the ids are copied together, where
  // they stay in the cache, rather than read from the document each time.
  text_map<size_t, size_t> device_of_id_;
  size_t devices_ = 0;  // the ids; the absent id's place comes after them
  bool lists_absent_id_ = false;
  // The rows of device d are rows_[first_row_[d]] up to rows_[first_row_[d + 1]].
  std::vector<size_t> first_row_;
  std::vector<size_t> rows_;
};

#endif  // SERVERREPORT_SOURCES_INDEX_H_
