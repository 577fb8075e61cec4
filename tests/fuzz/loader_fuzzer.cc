// Loads every input both ways, through our loader and through json_loadb,
// and stops at the first input where the two differ in verdict or tree:
// member order, duplicate keys and every value's type and text count.
#include <jansson.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "json_loader.h"

namespace {

struct json_deleter {
  void operator()(json_t* json) const { json_decref(json); }
};
using json_ref = std::unique_ptr<json_t, json_deleter>;

struct text_deleter {
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
  void operator()(char* text) const { free(text); }
};
using json_text = std::unique_ptr<char, text_deleter>;

bool same_text(const json_t* a, const json_t* b, size_t flags) {
  const json_text left(json_dumps(a, flags | JSON_ENCODE_ANY));
  const json_text right(json_dumps(b, flags | JSON_ENCODE_ANY));
  return left && right && std::strcmp(left.get(), right.get()) == 0;
}

// Either no tree at all, or the same tree member for member.
bool same(const json_t* tree, const json_t* jansson) {
  if (tree == nullptr || jansson == nullptr) return tree == jansson;
  return same_text(tree, jansson, 0) && same_text(tree, jansson, JSON_SORT_KEYS);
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
