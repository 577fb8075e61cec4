#include "padded_text.h"

#include <cstring>

padded_text::padded_text(std::string_view bytes) {
  reserve(bytes.size());
  if (!bytes.empty()) std::memcpy(end(), bytes.data(), bytes.size());
  grow(bytes.size());
}

void padded_text::reserve(size_t capacity) {
  if (capacity <= capacity_ && bytes_) return;
  // Uninitialised on purpose: the text is written over it at once.
  std::unique_ptr<char[]> bytes(new char[capacity + padding]);
  if (size_ != 0) std::memcpy(bytes.get(), bytes_.get(), size_);
  bytes_ = std::move(bytes);
  capacity_ = capacity;
  grow(0);
}

void padded_text::grow(size_t count) {
  size_ += count;
  // The parser reads past the text; what it finds there is defined, so that
  // no memory checker sees a branch on indeterminate bytes.
  std::memset(end(), 0, padding);
}
