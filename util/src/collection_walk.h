// How the look-ups read a configuration: its named collections, their
// elements in order, and the members compared. The scan and the index both
// read through these, so that they agree on every document.
#ifndef VELMARUTILS_COLLECTION_WALK_H_
#define VELMARUTILS_COLLECTION_WALK_H_

#include <jansson.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

// The member `name` of `object`, as json_object_getn finds it. The look-ups
// read one or two members of every element of a collection, and an element
// mostly holds the one read most, "id", first: comparing the first key spares
// hashing the name and, on a collection larger than the caches, a memory
// access per element. Walking further chases a pointer and makes two calls
// for every key passed, which costs more than hashing a short name.
inline json_t* member(const json_t* object, std::string_view name) {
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
inline bool string_member(const json_t* object, std::string_view name, std::string_view* text) {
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
inline bool text_equals(const json_t* value, const char* wanted, size_t length) {
  if (!json_is_string(value)) return false;
  const char* text = json_string_value(value);
  return text[0] == wanted[0] && std::strcmp(text, wanted) == 0 &&
         json_string_length(value) == length;
}

// Whether a source selection's "source" is the source with this id.
inline bool names_the_source(const json_t* selection, const char* source_id, size_t length) {
  return text_equals(member(json_object_get(selection, "source"), "id"), source_id, length);
}

// A collection lies under "public", or else under "internal".
inline json_t* find_collection(const json_t* configuration, const char* name) {
  json_t* collection = json_object_get(json_object_get(configuration, "public"), name);
  if (collection == nullptr)
    collection = json_object_get(json_object_get(configuration, "internal"), name);
  return collection;
}

// The only collection the scheduler reads its selections from.
inline json_t* schedulable_selections(const json_t* configuration) {
  return json_object_get(json_object_get(configuration, "internal"), "schedulableSourceSelections");
}

inline constexpr size_t prefetch_distance = 8;

// Calls visit(position, name, element) for each element of an array-shaped
// collection (name empty), or each member of an object-shaped one, in order,
// until visit returns true; gives that element, or null.
template <typename Visit>
json_t* walk_collection(json_t* collection, Visit visit) {
  if (json_is_array(collection)) {
    // Elements lie apart in memory; fetching a few ahead lets the reads of a
    // large collection overlap instead of waiting on each in turn. The ones
    // fetched wait in a ring, so that each element is asked for once.
    const size_t size = json_array_size(collection);
    std::array<json_t*, prefetch_distance> ahead{};
    for (size_t index = 0; index < size && index < prefetch_distance; ++index)
      ahead[index] = json_array_get(collection, index);
    for (size_t index = 0; index < size; ++index) {
      json_t* element = ahead[index % prefetch_distance];
      if (index + prefetch_distance < size) {
        json_t* later = json_array_get(collection, index + prefetch_distance);
        __builtin_prefetch(later);
        ahead[index % prefetch_distance] = later;
      }
      if (visit(index, std::string_view(), element)) return element;
    }
  } else if (json_is_object(collection)) {
    size_t position = 0;
    for (void* at = json_object_iter(collection); at != nullptr;
         at = json_object_iter_next(collection, at), ++position) {
      json_t* element = json_object_iter_value(at);
      const std::string_view name(json_object_iter_key(at), json_object_iter_key_len(at));
      if (visit(position, name, element)) return element;
    }
  }
  return nullptr;
}

// The same walk for a visitor of the element alone.
template <typename Visit>
json_t* first_element(json_t* collection, Visit visit) {
  return walk_collection(collection, [&](size_t, std::string_view, json_t* element) {
    return visit(static_cast<const json_t*>(element));
  });
}

#endif  // VELMARUTILS_COLLECTION_WALK_H_
