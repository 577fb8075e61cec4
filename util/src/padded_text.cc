#include "padded_text.h"

#include <cstring>

padded_text::padded_text(std::string_view bytes) : padded_text(with_room(bytes.size())) {
  if (!bytes.empty()) std::memcpy(end(), bytes.data(), bytes.size());
  grow(bytes.size());
}

padded_text padded_text::with_room(size_t capacity) {
  padded_text text;
  // Uninitialised on purpose: the text is written over it at once.
  text.bytes_ = std::unique_ptr<char[]>(new char[capacity + padding]);
  text.capacity_ = capacity;
  text.grow(0);
  return text;
}

void padded_text::grow(size_t count) {
  size_ += count;
  // The parser reads past the text; what it finds there is defined, so that
  // no memory checker sees a branch on indeterminate bytes.
  std::memset(end(), 0, padding);
}
