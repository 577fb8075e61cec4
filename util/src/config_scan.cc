#include "config_scan.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

#include "collection_walk.h"

json_t* scan_find_resource(json_t* configuration, const char* collection, const char* key,
                           const char* value) {
  const std::string_view name(key);
  const size_t length = std::strlen(value);
  return first_element(find_collection(configuration, collection), [&](const json_t* element) {
    return text_equals(member(element, name), value, length);
  });
}

// Where several source selections share an id, only the first counts, as
// scan_find_resource would find. No nested scan: the cost of a call stays
// linear in the number of selections.
int scan_source_is_schedulable(json_t* configuration, const char* source_id) {
  const size_t length = std::strlen(source_id);
  json_t* source_selections = find_collection(configuration, "sourceSelections");

  // Most sources are in no source selection at all; one comparison per
  // selection settles them without building anything. A selection holds its
  // id first, so its "source" is asked for by name at once.
  const auto names_it = [&](const json_t* selection) {
    return names_the_source(selection, source_id, length);
  };
  if (first_element(source_selections, names_it) == nullptr) return 0;

  std::unordered_set<std::string_view> selection_ids;
  first_element(schedulable_selections(configuration), [&](const json_t* schedulable) {
    std::string_view id;
    if (string_member(member(schedulable, "sourceSelection"), "id", &id)) selection_ids.insert(id);
    return false;
  });
  if (selection_ids.empty()) return 0;

  std::unordered_set<std::string_view> seen;
  const json_t* match = first_element(source_selections, [&](const json_t* selection) {
    std::string_view id;
    if (!string_member(selection, "id", &id) || !selection_ids.contains(id)) return false;
    if (!seen.insert(id).second) return false;
    return names_it(selection);
  });
  return match != nullptr ? 1 : 0;
}
