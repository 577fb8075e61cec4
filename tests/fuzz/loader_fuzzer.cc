// Loads every input both ways, through our loader and through json_loadb,
// and stops at the first input where the two differ in verdict or tree:
// member order, duplicate keys and every value's type and text count.
#include <jansson.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json_loader.h"
#include "json_testing.h"

namespace {

// Either no tree at all, or the same tree member for member.
bool same(const json_t* tree, const json_t* jansson) {
  return tree_text(tree, 0) == tree_text(jansson, 0) &&
         tree_text(tree, JSON_SORT_KEYS) == tree_text(jansson, JSON_SORT_KEYS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const padded_text text(input);
  const json_ref jansson(json_loadb(input.data(), input.size(), JSON_DECODE_ANY, nullptr));
  const json_ref fast(fast_load(text));
  // The fast path may leave an input to jansson, never build one it refuses.
  if (fast != nullptr && !same(fast.get(), jansson.get())) std::abort();
  const json_ref loaded(load_json(padded_text(input)));
  if (!same(loaded.get(), jansson.get())) std::abort();
  return 0;
}
