#include "document_blocks.h"

#include <algorithm>
#include <cstring>
#include <utility>

document_blocks::document_blocks(sink_function sink, size_t block_bytes)
    : sink_(std::move(sink)),
      block_bytes_(block_bytes),
      // Room beyond the block for the largest single request, so that a block
      // is full whenever room() runs out.
      block_(std::make_unique_for_overwrite<char[]>(block_bytes + largest_room)),
      at_(block_.get()),
      end_(block_.get() + block_bytes + largest_room) {}

void document_blocks::append(const char* text, size_t size) {
  while (size > 0) {
    const size_t taken = std::min(size, largest_room);
    std::memcpy(room(taken), text, taken);
    at_ += taken;
    text += taken;
    size -= taken;
  }
}

void document_blocks::finish() {
  const size_t held = static_cast<size_t>(at_ - block_.get());
  if (held == 0) return;
  sink_(block_.get(), held);
  handed_bytes_ += held;
  handed_over_ = true;
  at_ = block_.get();
}

void document_blocks::make_room() {
  if (handed_over()) {
    finish();
    return;
  }
  // Escapes made the text a block long before jansson's would be: it is held
  // whole until jansson's fills a block too, at most six times a block.
  const size_t held = static_cast<size_t>(at_ - block_.get());
  const size_t capacity = static_cast<size_t>(end_ - block_.get());
  auto grown = std::make_unique_for_overwrite<char[]>(capacity * 2);
  std::memcpy(grown.get(), block_.get(), held);
  block_ = std::move(grown);
  at_ = block_.get() + held;
  end_ = block_.get() + capacity * 2;
}
