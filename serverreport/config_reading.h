// The null-safe readings of configuration members. Each gives a defined
// result for every input: an absent value, a value of another type, or a
// container that is not an object all read as absent. Results are borrowed
// from the document.
#ifndef SERVERREPORT_CONFIG_READING_H_
#define SERVERREPORT_CONFIG_READING_H_

#include <jansson.h>

#include <cstddef>
#include <string_view>

#include "element_prefetch.h"

// The member `name` of an object; null otherwise.
inline json_t* object_step(const json_t* container, const char* name) {
  return json_object_get(container, name);
}

// Calls visit(key, value) for each member of an object, in order, the key
// whole, NULs included, until visit returns false; nothing for anything that
// is not an object.
template <typename Visit>
void object_walk(const json_t* object, Visit visit) {
  // The iterator functions take a non-const object but do not change it.
  auto* const walked =
      const_cast<json_t*>(object);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  for (void* member = json_object_iter(walked); member != nullptr;
       member = json_object_iter_next(walked, member)) {
    if (!visit(std::string_view(json_object_iter_key(member), json_object_iter_key_len(member)),
               static_cast<const json_t*>(json_object_iter_value(member))))
      return;
  }
}

// The member `name` of an object, as object_step finds it, found by walking
// the members rather than by hashing the name: the cheaper way into an
// object of a few members that lies where the reader already is, and, each
// object read once, never more than reading the document once.
inline const json_t* member_by_walk(const json_t* object, std::string_view name) {
  const json_t* found = nullptr;
  object_walk(object, [&](std::string_view key, const json_t* value) {
    if (key == name) found = value;
    return found == nullptr;
  });
  return found;
}

// The text of a JSON string; null for anything else.
inline const char* as_text(const json_t* value) { return json_string_value(value); }

// A JSON integer; 0 for anything else, real numbers and digit strings too.
inline json_int_t as_integer(const json_t* value) { return json_integer_value(value); }

// True for the JSON value true alone.
inline bool as_truth(const json_t* value) { return json_is_true(value); }

// Calls visit(element) for each element of an array, in order, asking the
// size again before each; nothing for anything that is not an array.
template <typename Visit>
void array_walk(const json_t* array, Visit visit) {
  size_t index = 0;
  json_t* element = nullptr;
  json_array_foreach(array, index, element) {
    // A few elements ahead, so that the waits for them overlap.
    prefetch_element(array, index + 4);
    visit(element);
  }
}

#endif  // SERVERREPORT_CONFIG_READING_H_
