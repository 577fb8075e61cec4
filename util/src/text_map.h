// A table from texts to values that holds its own copy of every text: once
// built it reads nothing of the document the texts came from, so a document
// changed or released since can never make it read freed memory.
#ifndef VELMARUTILS_TEXT_MAP_H_
#define VELMARUTILS_TEXT_MAP_H_

#include <bit>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

template <typename Value>
class text_map {
 public:
  // Room for `expected` texts without growing. Throws std::bad_alloc.
  explicit text_map(size_t expected) { resize_slots(std::bit_ceil(2 * expected + 2)); }

  // Maps `text` to `value` unless it is mapped already: the first stays.
  // Throws std::bad_alloc, leaving the table as it was.
  void add_first(std::string_view text, const Value& value) {
    const size_t hash = std::hash<std::string_view>{}(text);
    size_t at = hash & mask_;
    for (; slots_[at].entry != empty; at = (at + 1) & mask_)
      if (slots_[at].hash == hash && text_of(entries_[slots_[at].entry]) == text) return;
    if (2 * (entries_.size() + 1) > slots_.size()) {
      grow();
      add_first(text, value);
      return;
    }
    const size_t offset = texts_.size();
    texts_.append(text);
    try {
      entries_.push_back({offset, text.size(), value});
    } catch (...) {
      texts_.resize(offset);
      throw;
    }
    slots_[at] = {hash, entries_.size() - 1};
  }

  // The value mapped to `text`, or null.
  const Value* find(std::string_view text) const {
    const size_t hash = std::hash<std::string_view>{}(text);
    for (size_t at = hash & mask_; slots_[at].entry != empty; at = (at + 1) & mask_) {
      const entry& e = entries_[slots_[at].entry];
      if (slots_[at].hash == hash && text_of(e) == text) return &e.value;
    }
    return nullptr;
  }

 private:
  static constexpr size_t empty = ~size_t{0};
  struct slot {
    size_t hash;
    size_t entry;
  };
  struct entry {
    size_t offset;
    size_t length;
    Value value;
  };

  std::string_view text_of(const entry& e) const {
    return std::string_view(texts_).substr(e.offset, e.length);
  }

  void resize_slots(size_t count) {
    std::vector<slot> slots(count, slot{0, empty});
    const size_t mask = count - 1;
    for (const slot& s : slots_) {
      if (s.entry == empty) continue;
      size_t at = s.hash & mask;
      while (slots[at].entry != empty) at = (at + 1) & mask;
      slots[at] = s;
    }
    slots_.swap(slots);
    mask_ = mask;
  }

  void grow() { resize_slots(2 * slots_.size()); }

  std::string texts_;
  std::vector<entry> entries_;
  std::vector<slot> slots_;
  size_t mask_ = 0;
};

#endif  // VELMARUTILS_TEXT_MAP_H_
