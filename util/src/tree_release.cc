#include "tree_release.h"

#include <cstddef>

#include "element_prefetch.h"

namespace {

// How many elements before its release an element is asked for.
constexpr size_t elements_ahead = 4;

bool is_container(const json_t* value) { return json_is_object(value) || json_is_array(value); }

void release_elements(json_t* array) {
  // From the last, so that no removal moves the elements after it. An
  // element is asked for while the one after it still stands, which tells
  // where its lines end.
  for (size_t size = json_array_size(array); size > 0; --size) {
    if (size > elements_ahead) prefetch_element(array, size - 1 - elements_ahead);
    (void)json_array_remove(array, size - 1);
  }
}

}  // namespace

void release_tree(json_t* tree) noexcept {
  if (tree == nullptr) return;
  if (tree->refcount != 1) {
    json_decref(tree);
    return;
  }
  if (json_is_array(tree)) {
    release_elements(tree);
  } else if (json_is_object(tree)) {
    for (void* member = json_object_iter(tree); member != nullptr;) {
      void* const next = json_object_iter_next(tree, member);
      json_t* const value = json_object_iter_value(member);
      if (is_container(value) && value->refcount == 1) {
        // Held here while its member goes, then let go of in its turn.
        json_incref(value);
        (void)json_object_deln(tree, json_object_iter_key(member),
                               json_object_iter_key_len(member));
        release_tree(value);
      }
      member = next;
    }
  }
  json_decref(tree);
}
