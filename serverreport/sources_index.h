// The sources of the configuration grouped by the id of their device, so that
// every device finds its rows without a walk over all sources.
#ifndef SERVERREPORT_SOURCES_INDEX_H_
#define SERVERREPORT_SOURCES_INDEX_H_

#include <jansson.h>

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

class sources_index {
 public:
  // Takes the "id" texts of the elements of `devices` (anything that is not
  // an array has none), null where one is absent, as the ids whose sources
  // are kept; the texts must outlive the index.
  explicit sources_index(const json_t* devices);

  // The positions of the sources kept for the device id `device_id` (null:
  // an absent one), for the caller to add to; null where no device has it.
  std::vector<size_t>* positions_of(const char* device_id);

  // Adds the source at `position` whose "device" -> "id" is the text
  // `device_id`, null where it is absent, where some device has that id.
  void add(const char* device_id, size_t position);

  // The positions of the sources whose device id is the text `device_id`, in
  // the order they were added, each as often as it was. A null id finds the
  // sources whose device id is absent. Ids match byte for byte, letter case
  // included.
  const std::vector<size_t>& on_device(const char* device_id) const;

 private:
  std::unordered_map<std::string_view, std::vector<size_t>> by_device_id_;
  bool lists_absent_id_ = false;
  std::vector<size_t> without_device_id_;
  std::vector<size_t> none_;
};

#endif  // SERVERREPORT_SOURCES_INDEX_H_
