// The sources of the configuration grouped by the id of their device, so that
// every device finds its rows without a walk over all sources.
#ifndef SERVERREPORT_SOURCES_INDEX_H_
#define SERVERREPORT_SOURCES_INDEX_H_

#include <jansson.h>

#include <string_view>
#include <unordered_map>
#include <vector>

class sources_index {
 public:
  // Indexes the elements of `sources` (anything that is not an array has
  // none), which must outlive the index.
  explicit sources_index(const json_t* sources);

  // The sources whose "device" -> "id" is the text `device_id`, in array
  // order, each as often as it stands there. A null id finds the sources
  // whose device id is absent. Ids match byte for byte, letter case included.
  const std::vector<const json_t*>& on_device(const char* device_id) const;

 private:
  std::unordered_map<std::string_view, std::vector<const json_t*>> by_device_id_;
  std::vector<const json_t*> without_device_id_;
  std::vector<const json_t*> none_;
};

#endif  // SERVERREPORT_SOURCES_INDEX_H_
