// A table from texts to values that holds its own copy of every text: once
// built it reads nothing of the document the texts came from, so a document
// changed or released since can never make it read freed memory.
//
// A value lies in its hash slot, beside the hash and the place of its text:
// a look-up in a table far larger than the caches waits on memory for the
// slot and for the text, and for nothing else. `Place` holds that place: 32
// bits keep a large table's slots small, at a limit of 4 GiB of texts in
// all; size_t takes away that limit for a table that stays small.
#ifndef VELMARUTILS_TEXT_MAP_H_
#define VELMARUTILS_TEXT_MAP_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

template <typename Value, typename Place = uint32_t>
class text_map {
 public:
  // Room for `expected` texts without growing. Throws std::bad_alloc.
  explicit text_map(size_t expected) { resize_slots(std::bit_ceil(2 * expected + 2)); }

  // Maps `text` to `value` unless it is mapped already: the first stays.
  // Returns whether it was added. Throws std::bad_alloc, or
  // std::length_error where the texts together would pass what Place holds,
  // leaving the table as it was.
  bool add_first(std::string_view text, const Value& value) {
    const size_t hash = std::hash<std::string_view>{}(text);
    size_t at = hash & mask_;
    for (; slots_[at].length != empty; at = (at + 1) & mask_)
      if (slots_[at].hash == hash && text_of(slots_[at]) == text) return false;
    if (2 * (used_ + 1) > slots_.size()) {
      grow();
      return add_first(text, value);
    }
    if (text.size() > most_text_bytes - texts_.size()) throw std::length_error("text_map: texts");
    const size_t offset = texts_.size();
    texts_.append(text);
    slots_[at] = {hash, static_cast<Place>(offset), static_cast<Place>(text.size()), value};
    ++used_;
    return true;
  }

  // The value mapped to `text`, or null; valid until the next add_first.
  const Value* find(std::string_view text) const {
    const size_t hash = std::hash<std::string_view>{}(text);
    for (size_t at = hash & mask_; slots_[at].length != empty; at = (at + 1) & mask_) {
      const slot& s = slots_[at];
      if (s.hash == hash && text_of(s) == text) return &s.value;
    }
    return nullptr;
  }

 private:
  // A length no text has: the texts together stay below it.
  static_assert(std::is_unsigned_v<Place>);
  static constexpr Place empty = ~Place{0};
  static constexpr size_t most_text_bytes = empty - 1;

  struct slot {
    size_t hash;
    Place offset;  // in texts_
    Place length;  // `empty` for a slot that holds nothing
    Value value;
  };

  std::string_view text_of(const slot& s) const {
    return std::string_view(texts_).substr(s.offset, s.length);
  }

  void resize_slots(size_t count) {
    std::vector<slot> slots(count, slot{0, 0, empty, Value{}});
    const size_t mask = count - 1;
    for (const slot& s : slots_) {
      if (s.length == empty) continue;
      size_t at = s.hash & mask;
      while (slots[at].length != empty) at = (at + 1) & mask;
      slots[at] = s;
    }
    slots_.swap(slots);
    mask_ = mask;
  }

  void grow() { resize_slots(2 * slots_.size()); }

  std::string texts_;
  std::vector<slot> slots_;
  size_t used_ = 0;
  size_t mask_ = 0;
};

#endif  // VELMARUTILS_TEXT_MAP_H_
