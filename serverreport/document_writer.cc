#include "document_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "json_number_text.h"
#include "json_string_text.h"
#include "mask_plan.h"

namespace {

constexpr unsigned indent_width = 2;

// jansson's layouts: JSON_INDENT(2), each member and element on a line of
// its own, or none, all on one line.
enum class layout : std::uint8_t { indented, one_line };

class document_writer {
 public:
  document_writer(document_blocks& out, const json_t* root, const mask_plan& masks,
                  layout shape = layout::indented)
      : out_(out), root_(root), masks_(masks), shape_(shape), levels_(masks.longest_path()) {}

  bool write() { return write_masked(root_, 0, masks_.root_steps()); }

 private:
  // The values reached by no mask: nothing of the masks is looked at.
  bool write_value(const json_t* value, unsigned depth);
  bool write_object(const json_t* object, unsigned depth);
  bool write_array(const json_t* array, unsigned depth);
  // An array's brackets and layout, each element written by `write_element`.
  template <typename WriteElement>
  bool write_elements(const json_t* array, unsigned depth, WriteElement write_element);

  // The values that masks reach, at `level` masks deep.
  bool write_masked(const json_t* value, unsigned depth, std::span<const mask_step> steps,
                    size_t level = 0);
  bool write_masked_object(const json_t* object, unsigned depth, std::span<const mask_step> steps,
                           size_t level);
  bool write_masked_array(const json_t* array, unsigned depth, std::span<const mask_step> steps,
                          size_t level);

  // The loop check, before a container's opening bracket as jansson's.
  bool enter(const json_t* container);
  void leave(const json_t* container);

  void write_text(std::string_view text) {
    char* at = out_.room(text.size());
    std::memcpy(at, text.data(), text.size());
    out_.advance_to(at + text.size());
  }
  // A newline and the indent of `depth`, after a comma unless `first`; on
  // one line, the comma and a blank, or nothing.
  void write_line_start(bool first, unsigned depth);
  // A member's key and the separator after it; the key's fault is passed
  // over, as jansson's dump passes it over.
  void write_key(const char* key, size_t length) {
    (void)write_json_string(out_, key, length);
    write_text(": ");
  }
  bool write_scalar(const json_t* value);

  document_blocks& out_;
  const json_t* root_;
  const mask_plan& masks_;
  const layout shape_;
  // The containers being written that could hold themselves: a container
  // held once is held only by its parent, which is written but once.
  std::unordered_set<const json_t*> shared_open_;
  bool root_open_ = false;
  // One for each level of masks, kept from one value to the next; no step
  // goes deeper than a mask's path, so their number is known at the start.
  std::vector<member_fates> levels_;
};

bool document_writer::enter(const json_t* container) {
  // The root may be held by nothing but a loop through it, whatever its
  // count; it is open from its first bracket to its last.
  if (container == root_) return !std::exchange(root_open_, true);
  if (container->refcount <= 1) [[likely]]
    return true;
  return shared_open_.insert(container).second;
}

void document_writer::leave(const json_t* container) {
  if (container == root_) {
    root_open_ = false;
    return;
  }
  if (container->refcount <= 1) [[likely]]
    return;
  shared_open_.erase(container);
}

void document_writer::write_line_start(bool first, unsigned depth) {
  if (shape_ == layout::one_line) {
    if (!first) write_text(", ");
    return;
  }
  size_t spaces = size_t{depth} * indent_width;
  const size_t lead = first ? 1 : 2;
  size_t now = std::min(spaces, document_blocks::largest_room - lead);
  char* at = out_.room(lead + now);
  if (!first) *at++ = ',';
  *at++ = '\n';
  while (true) {
    std::memset(at, ' ', now);
    out_.advance_to(at + now);
    spaces -= now;
    if (spaces == 0) return;
    now = std::min(spaces, document_blocks::largest_room);
    at = out_.room(now);
  }
}

bool document_writer::write_scalar(const json_t* value) {
  if (json_is_string(value))
    return write_json_string(out_, json_string_value(value), json_string_length(value));
  char* const at = out_.room(json_number_text_bytes);
  char* const end = write_json_literal(at, value);
  if (end == nullptr) return false;
  out_.advance_to(end);
  return true;
}

bool document_writer::write_value(const json_t* value, unsigned depth) {
  if (json_is_object(value)) return write_object(value, depth);
  if (json_is_array(value)) return write_array(value, depth);
  return write_scalar(value);
}

bool document_writer::write_object(const json_t* object, unsigned depth) {
  if (!enter(object)) return false;
  // jansson's iteration neither changes the object nor needs it writable.
  auto* const writable = const_cast<json_t*>(object);  // NOLINT(*-const-cast)
  void* member = json_object_iter(writable);
  if (member == nullptr) {
    write_text("{}");
    leave(object);
    return true;
  }
  write_text("{");
  for (bool first = true; member != nullptr; first = false) {
    write_line_start(first, depth + 1);
    write_key(json_object_iter_key(member), json_object_iter_key_len(member));
    if (!write_value(json_object_iter_value(member), depth + 1)) return false;
    member = json_object_iter_next(writable, member);
  }
  write_line_start(true, depth);
  write_text("}");
  leave(object);
  return true;
}

bool document_writer::write_array(const json_t* array, unsigned depth) {
  return write_elements(array, depth,
                        [&](const json_t* element) { return write_value(element, depth + 1); });
}

template <typename WriteElement>
bool document_writer::write_elements(const json_t* array, unsigned depth,
                                     WriteElement write_element) {
  if (!enter(array)) return false;
  const size_t size = json_array_size(array);
  if (size == 0) {
    write_text("[]");
    leave(array);
    return true;
  }
  write_text("[");
  for (size_t i = 0; i < size; ++i) {
    write_line_start(i == 0, depth + 1);
    if (!write_element(json_array_get(array, i))) return false;
  }
  write_line_start(true, depth);
  write_text("]");
  leave(array);
  return true;
}

bool document_writer::write_masked(const json_t* value, unsigned depth,
                                   std::span<const mask_step> steps, size_t level) {
  if (steps.empty()) return write_value(value, depth);
  if (json_is_object(value)) return write_masked_object(value, depth, steps, level);
  if (json_is_array(value)) return write_masked_array(value, depth, steps, level);
  return write_scalar(value);
}

bool document_writer::write_masked_array(const json_t* array, unsigned depth,
                                         std::span<const mask_step> steps, size_t level) {
  member_fates& fates = levels_[level];
  fates.reach(masks_, array, steps);
  return write_elements(array, depth, [&](const json_t* element) {
    // The wildcard enters the elements that are objects, and nothing else
    // enters an array's elements.
    const std::span<const mask_step> inner =
        json_is_object(element) ? fates.wildcard_steps() : std::span<const mask_step>();
    return write_masked(element, depth + 1, inner, level + 1);
  });
}

bool document_writer::write_masked_object(const json_t* object, unsigned depth,
                                          std::span<const mask_step> steps, size_t level) {
  if (!enter(object)) return false;
  member_fates& fates = levels_[level];
  fates.reach(masks_, object, steps);
  auto* const writable = const_cast<json_t*>(object);  // NOLINT(*-const-cast)
  write_text("{");
  bool first = true;
  for (void* member = json_object_iter(writable); member != nullptr;
       member = json_object_iter_next(writable, member)) {
    const char* key = json_object_iter_key(member);
    const size_t key_length = json_object_iter_key_len(member);
    const json_t* value = json_object_iter_value(member);
    const member_fates::named_member* named = fates.find(key, key_length);
    std::span<const mask_step> inner;
    if (named == nullptr) {
      if (json_is_object(value)) inner = fates.wildcard_steps();
    } else if (named->what == member_fates::fate::kept) {
      inner = fates.child_steps(*named, value);
    } else if (named->what != member_fates::fate::replaced) {
      // Removed, or removed and set again after the others.
      continue;
    }
    write_line_start(first, depth + 1);
    first = false;
    write_key(key, key_length);
    if (named != nullptr && named->what == member_fates::fate::replaced) {
      (void)write_json_string(out_, named->text.data(), named->text.size());
      continue;
    }
    if (!write_masked(value, depth + 1, inner, level + 1)) return false;
  }
  for (const member_fates::named_member* added : fates.added()) {
    write_line_start(first, depth + 1);
    first = false;
    write_key(added->name.data(), added->name.size());
    (void)write_json_string(out_, added->text.data(), added->text.size());
  }
  if (first) {
    write_text("}");
  } else {
    write_line_start(true, depth);
    write_text("}");
  }
  leave(object);
  return true;
}

}  // namespace

bool write_masked_document(document_blocks& out, const json_t* document,
                           std::span<const mask_entry> masks) {
  if (!json_is_object(document) && !json_is_array(document)) return false;
  const mask_plan plan(masks);
  return document_writer(out, document, plan).write();
}

bool write_one_line(document_blocks& out, const json_t* value) {
  static const mask_plan no_masks({});
  return document_writer(out, value, no_masks, layout::one_line).write();
}
