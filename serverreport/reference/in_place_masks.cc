#include "in_place_masks.h"

namespace {

bool is_wildcard(const char* component) { return component[0] == '*'; }

void mask_member(json_t* object, const char* key, const char* replacement) {
  if (!json_is_object(object)) return;
  // Where the replacement cannot be made or set (json_object_set_new takes the
  // string over either way), the old value must not stay: the member goes.
  if (replacement == nullptr || json_object_set_new(object, key, json_string(replacement)) != 0)
    json_object_del(object, key);
}

// The wildcard enters objects only: values of an object's members and
// elements of an array. Each child changes only below itself, so the
// container being visited is never changed under its iteration.
void mask_children(json_t* value, const char* const* rest, const char* replacement) {
  const char* key = nullptr;
  json_t* child = nullptr;
  json_object_foreach(value, key, child) {
    if (json_is_object(child)) mask_json_path(child, rest, replacement);
  }
  size_t index = 0;
  json_array_foreach(value, index, child) {
    if (json_is_object(child)) mask_json_path(child, rest, replacement);
  }
}

}  // namespace

void mask_json_path(json_t* value, const char* const* components, const char* replacement) {
  if (components == nullptr) return;
  // An empty path, or the end of one whose last component was the wildcard:
  // there is no member to name.
  for (; *components != nullptr; ++components) {
    const char* component = *components;
    if (is_wildcard(component)) {
      mask_children(value, components + 1, replacement);
      return;
    }
    if (components[1] == nullptr) {
      mask_member(value, component, replacement);
      return;
    }
    value = json_object_get(value, component);
    if (value == nullptr) return;
  }
}

void apply_masks(json_t* document, std::span<const mask_entry> masks) {
  for (const mask_entry& mask : masks) {
    const string_vector components = mask_components(mask);
    mask_json_path(document, components.get(), mask.replacement);
  }
}
