// Look-ups in the configuration. None of them keeps anything between calls:
// the caller may change or release its document at any time.
#include <array>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "c_boundary.h"
#include "velmarutils.h"

namespace {

// The member `name` of `object`, as json_object_getn finds it. The look-ups
// read one or two members of every element of a collection, and an element
// mostly holds the one read most, "id", first: comparing the first key spares
// hashing the name and, on a collection larger than the caches, a memory
// access per element. Walking further chases a pointer and makes two calls
// for every key passed, which costs more than hashing a short name.
json_t* member(const json_t* object, std::string_view name) {
  // The iterator functions take a non-const object but do not change it.
  auto* members = const_cast<json_t*>(object);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  void* first = json_object_iter(members);      // null for an empty object or no object
  if (first == nullptr) return nullptr;
  // The length also tells apart a key with a NUL, which only a document
  // decoded with JSON_ALLOW_NUL can hold.
  if (json_object_iter_key_len(first) == name.size() &&
      std::memcmp(json_object_iter_key(first), name.data(), name.size()) == 0)
    return json_object_iter_value(first);
  return json_object_getn(members, name.data(), name.size());
}

// The bytes of a JSON string member, or nothing when the member is absent or
// not a string.
bool string_member(const json_t* object, std::string_view name, std::string_view* text) {
  const json_t* value = member(object, name);
  if (!json_is_string(value)) return false;
  *text = std::string_view(json_string_value(value), json_string_length(value));
  return true;
}

// Whether `value` is a JSON string with exactly the bytes of `wanted`, whose
// length is `length`. Most strings a look-up compares differ in their first
// byte, so that one is compared here; strcmp settles the rest up to the
// string's first NUL, and only an equal string has its length asked, which
// tells "abc" from "abc\0def".
bool text_equals(const json_t* value, const char* wanted, size_t length) {
  if (!json_is_string(value)) return false;
  const char* text = json_string_value(value);
  return text[0] == wanted[0] && std::strcmp(text, wanted) == 0 &&
         json_string_length(value) == length;
}

// A collection lies under "public", or else under "internal".
json_t* find_collection(const json_t* configuration, const char* name) {
  json_t* collection = json_object_get(json_object_get(configuration, "public"), name);
  if (collection == nullptr)
    collection = json_object_get(json_object_get(configuration, "internal"), name);
  return collection;
}

constexpr size_t kPrefetchDistance = 8;

// Calls visit(element) for each element of an array-shaped collection, or each
// member value of an object-shaped one, in order, until visit returns true.
template <typename Visit>
json_t* first_element(json_t* collection, Visit visit) {
  if (json_is_array(collection)) {
    // Elements lie apart in memory; fetching a few ahead lets the reads of a
    // large collection overlap instead of waiting on each in turn. The ones
    // fetched wait in a ring, so that each element is asked for once.
    const size_t size = json_array_size(collection);
    std::array<json_t*, kPrefetchDistance> ahead{};
    for (size_t index = 0; index < size && index < kPrefetchDistance; ++index)
      ahead[index] = json_array_get(collection, index);
    for (size_t index = 0; index < size; ++index) {
      json_t* element = ahead[index % kPrefetchDistance];
      if (index + kPrefetchDistance < size) {
        json_t* later = json_array_get(collection, index + kPrefetchDistance);
        __builtin_prefetch(later);
        ahead[index % kPrefetchDistance] = later;
      }
      if (visit(element)) return element;
    }
  } else if (json_is_object(collection)) {
    const char* name = nullptr;
    json_t* element = nullptr;
    json_object_foreach(collection, name, element) {
      if (visit(element)) return element;
    }
  }
  return nullptr;
}

// A source is schedulable when a schedulable source selection names a source
// selection whose "source" is that source. Where several source selections
// share an id, only the first counts, as util_conf_find_resource would find.
// No nested scan: a report asks this for every source it lists, so the cost of
// a call stays linear in the number of selections.
int source_is_schedulable(json_t* configuration, const char* source_id) {
  if (configuration == nullptr || source_id == nullptr) return 0;
  const size_t length = std::strlen(source_id);
  json_t* source_selections = find_collection(configuration, "sourceSelections");

  // Most sources are in no source selection at all; one comparison per
  // selection settles them without building anything. A selection holds its
  // id first, so its "source" is asked for by name at once.
  const auto names_the_source = [&](const json_t* selection) {
    const json_t* source = json_object_get(selection, "source");
    return text_equals(member(source, "id"), source_id, length);
  };
  if (first_element(source_selections, names_the_source) == nullptr) return 0;

  std::unordered_set<std::string_view> selection_ids;
  first_element(
      json_object_get(json_object_get(configuration, "internal"), "schedulableSourceSelections"),
      [&](const json_t* schedulable) {
        std::string_view id;
        if (string_member(member(schedulable, "sourceSelection"), "id", &id))
          selection_ids.insert(id);
        return false;
      });
  if (selection_ids.empty()) return 0;

  std::unordered_set<std::string_view> seen;
  const json_t* match = first_element(source_selections, [&](const json_t* selection) {
    std::string_view id;
    if (!string_member(selection, "id", &id) || !selection_ids.contains(id)) return false;
    if (!seen.insert(id).second) return false;
    return names_the_source(selection);
  });
  return match != nullptr ? 1 : 0;
}

}  // namespace

extern "C" {

json_t* util_conf_find_resource(json_t* configuration, const char* collection, const char* key,
                                const char* value) {
  if (configuration == nullptr || collection == nullptr || key == nullptr || value == nullptr)
    return nullptr;
  const std::string_view name(key);
  const size_t length = std::strlen(value);
  return first_element(find_collection(configuration, collection), [&](const json_t* element) {
    return text_equals(member(element, name), value, length);
  });
}

int util_conf_source_is_schedulable(json_t* configuration, const char* source_id) {
  return without_exceptions([&] { return source_is_schedulable(configuration, source_id); }, 0);
}

}  // extern "C"
