#include "escaped_blocks.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "text_escape.h"

namespace {

constexpr bool continues_a_character(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// The bytes of the character that a lead byte begins; 1 for any other byte.
constexpr size_t character_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC0 && lead <= 0xDF) return 2;
  return 1;
}

// Where [text, text + length) ends once an incomplete character at its end
// is left out. Every character the escape rule holds back begins with a lead
// byte followed by continuation bytes alone, so one that runs past the end
// is left out whole, whatever the bytes before it are.
size_t complete_length(const char* text, size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t start = length;
  while (start > 0 && length - start < 3 && continues_a_character(bytes[start - 1])) --start;
  if (start == 0) return length;
  const size_t lead = start - 1;
  return character_length(bytes[lead]) > length - lead ? lead : length;
}

}  // namespace

escaped_blocks::escaped_blocks(sink_function sink, size_t block_bytes)
    : sink_(sink),
      block_bytes_(std::max(block_bytes, size_t{4})),
      block_(std::make_unique_for_overwrite<char[]>(block_bytes_)) {}

int escaped_blocks::append(const char* piece, size_t size, void* writer) {
  auto& blocks = *static_cast<escaped_blocks*>(writer);
  // jansson gives a document in millions of pieces of a few bytes, nearly
  // all of which fit.
  if (size < blocks.block_bytes_ - blocks.held_) [[likely]] {
    std::memcpy(blocks.block_.get() + blocks.held_, piece, size);
    blocks.held_ += size;
    return 0;
  }
  while (size > 0) {
    const size_t taken = std::min(size, blocks.block_bytes_ - blocks.held_);
    std::memcpy(blocks.block_.get() + blocks.held_, piece, taken);
    blocks.held_ += taken;
    piece += taken;
    size -= taken;
    if (blocks.held_ == blocks.block_bytes_)
      blocks.hand_over(complete_length(blocks.block_.get(), blocks.held_));
  }
  return 0;
}

void escaped_blocks::finish() { hand_over(held_); }

void escaped_blocks::hand_over(size_t length) {
  if (length == 0) return;
  const std::string_view text(block_.get(), length);
  const std::optional<std::string> escaped = escaped_copy(text, c0_controls::kept);
  if (escaped)
    sink_(escaped->data(), escaped->size());
  else
    sink_(text.data(), text.size());
  handed_over_ = true;
  // At most three bytes of a character held over; a block holds at least four.
  std::memmove(block_.get(), block_.get() + length, held_ - length);
  held_ -= length;
}
