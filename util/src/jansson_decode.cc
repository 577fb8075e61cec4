#include "jansson_decode.h"

#include <atomic>

namespace {

// The caller's allocator, which jansson_decode wraps while the parser runs.
std::atomic<json_malloc_t> callers_malloc{nullptr};
thread_local bool allocation_failed = false;

void* noting_malloc(size_t size) {
  void* block = callers_malloc.load(std::memory_order_relaxed)(size);
  if (block == nullptr) allocation_failed = true;
  return block;
}

}  // namespace

// When the parser cannot grow the buffer that holds the token it is reading,
// it drops the byte and reads on: a tree made then can hold a key, a string
// or a number with a byte missing ("configuration.son"). No result tells
// that apart, so the caller's allocator is wrapped for the length of the
// call to see the failure. jansson keeps its allocator in one global, so a
// thread that decodes at the same time may find the wrapper already set, and
// uses it, or just removed, and then goes unwatched.
json_t* jansson_decode(std::string_view text) {
  json_malloc_t malloc_fn = nullptr;
  json_free_t free_fn = nullptr;
  json_get_alloc_funcs(&malloc_fn, &free_fn);
  const bool wrap = malloc_fn != noting_malloc;
  if (wrap) {
    callers_malloc.store(malloc_fn, std::memory_order_relaxed);
    json_set_alloc_funcs(noting_malloc, free_fn);
  }
  allocation_failed = false;
  json_error_t error;
  json_t* tree = json_loadb(text.data(), text.size(), JSON_DECODE_ANY, &error);
  if (wrap) json_set_alloc_funcs(malloc_fn, free_fn);
  if (!allocation_failed) return tree;
  json_decref(tree);
  return nullptr;
}
