// A document's bytes with readable bytes past the end: the fast parser reads
// whole blocks and may look beyond the last byte.
#ifndef VELMARUTILS_PADDED_TEXT_H_
#define VELMARUTILS_PADDED_TEXT_H_

#include <cstddef>
#include <memory>
#include <string_view>

class padded_text {
 public:
  // simdjson's SIMDJSON_PADDING; the loader checks the two agree.
  static constexpr size_t padding = 64;

  padded_text() = default;
  explicit padded_text(std::string_view bytes);

  // An empty text with room for `capacity` bytes.
  static padded_text with_room(size_t capacity);
  // Where the next bytes go: at least `room()` of them fit.
  char* end() { return bytes_.get() + size_; }
  size_t room() const { return capacity_ - size_; }
  // Counts `count` bytes written at end() as text.
  void grow(size_t count);

  std::string_view text() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;  // without the padding
};

#endif  // VELMARUTILS_PADDED_TEXT_H_
