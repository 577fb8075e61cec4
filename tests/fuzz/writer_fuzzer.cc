// The report's document writer against the way the report wrote documents
// before (serverreport/reference): masks applied in place, jansson's dump,
// the escape rule over its text. Any difference in a single byte is a
// finding.
//
// Input: a byte of masks (up to three), each mask two bytes (its path, its
// replacement), then the document as a little program that builds it: each
// byte an operation, some followed by their operands. Strings take their
// bytes raw, so that they need not be UTF-8; keys come from a few names, so
// that masks meet them.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "document_blocks.h"
#include "document_texts.h"
#include "json_owner.h"

namespace {

class input_bytes {
 public:
  input_bytes(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}
  bool empty() const { return at_ == end_; }
  uint8_t next() { return at_ != end_ ? *at_++ : 0; }
  std::string_view take(size_t size) {
    size = std::min(size, static_cast<size_t>(end_ - at_));
    const std::string_view taken(reinterpret_cast<const char*>(at_), size);
    at_ += size;
    return taken;
  }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
};

const char* const names[] = {"a", "b", "c", "d"};
const char* const components[] = {"a", "b", "c", "*", ""};
const char* const replacements[] = {nullptr, "R", "\xff", "x\u2028"};

// Paths of one to three components, each picked by two bits of the byte.
std::string mask_path(uint8_t byte) {
  std::string path = components[byte % 5];
  for (unsigned more = (byte >> 3U) % 3; more > 0; --more) {
    byte = static_cast<uint8_t>(byte * 7 + 3);
    path += '/';
    path += components[byte % 5];
  }
  return path;
}

// Adds `value` (taken over) to the container on top of `open`, under `key`
// where it is an object.
void add(std::vector<json_ref>& open, const char* key, json_t* value) {
  json_t* container = open.back().get();
  if (json_is_object(container))
    json_object_set_new_nocheck(container, key, value);
  else
    json_array_append_new(container, value);
}

json_ref document_from(input_bytes& input) {
  std::vector<json_ref> open;
  open.emplace_back(input.next() % 2 == 0 ? json_object() : json_array());
  const char* key = names[0];
  while (!input.empty() && open.size() < 200) {
    switch (input.next() % 8) {
      case 0:
      case 1:
        open.emplace_back(input.next() % 2 == 0 ? json_object() : json_array());
        break;
      case 2: {
        const std::string_view text = input.take(input.next() % 40);
        add(open, key, json_stringn_nocheck(text.data(), text.size()));
        break;
      }
      case 3: {
        int64_t value = 0;
        const std::string_view bytes = input.take(sizeof value);
        std::memcpy(&value, bytes.data(), bytes.size());
        add(open, key, json_integer(value));
        break;
      }
      case 4: {
        double value = 0;
        const std::string_view bytes = input.take(sizeof value);
        std::memcpy(&value, bytes.data(), bytes.size());
        if (std::isfinite(value)) add(open, key, json_real(value));
        break;
      }
      case 5:
        if (open.size() > 1) {
          json_t* closed = open.back().release();
          open.pop_back();
          add(open, key, closed);
        }
        break;
      case 6:
        add(open, key, input.next() % 2 == 0 ? json_null() : json_true());
        break;
      default:
        key = names[input.next() % 4];
    }
  }
  while (open.size() > 1) {
    json_t* closed = open.back().release();
    open.pop_back();
    add(open, key, closed);
  }
  return std::move(open.front());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input_bytes input(data, size);
  std::vector<std::string> paths;
  std::vector<mask_entry> masks;
  const unsigned mask_count = input.next() % 4;
  for (unsigned i = 0; i < mask_count; ++i) {
    paths.push_back(mask_path(input.next()));
    masks.push_back({nullptr, replacements[input.next() % 4]});
  }
  for (size_t i = 0; i < masks.size(); ++i) masks[i].path = paths[i].c_str();
  const json_ref document = document_from(input);
  if (written_text(document.get(), masks, document_block_bytes) !=
      reference_text(document.get(), masks, document_block_bytes))
    std::abort();
  return 0;
}
