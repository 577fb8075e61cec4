// A serialised document on its way to the report as jansson's dump gives
// it, escaped one block at a time: how the report wrote its documents before
// it wrote them straight from the tree, kept as what that writing must equal.
#ifndef SERVERREPORT_REFERENCE_ESCAPED_BLOCKS_H_
#define SERVERREPORT_REFERENCE_ESCAPED_BLOCKS_H_

#include <cstddef>
#include <memory>

#include "document_blocks.h"

// Gathers a JSON text as jansson's json_dump_callback gives it, in pieces of
// any size, into blocks of `block_bytes` (at least 4), and hands each block to
// `sink` as the escape rule leaves it (text_escape.h, with the C0 controls
// kept). A block never ends inside a UTF-8 character: an incomplete one at
// its end is held over to the next, so the bytes given to the sink are
// exactly those of escaping the whole text at once.
class escaped_blocks {
 public:
  using sink_function = void (*)(const char* text, size_t size);

  explicit escaped_blocks(sink_function sink, size_t block_bytes = document_block_bytes);

  // A json_dump_callback_t; `writer` is an escaped_blocks. Never fails.
  static int append(const char* piece, size_t size, void* writer);

  // Hands over what is held, whatever it ends with.
  void finish();

  // Whether any block has been handed over.
  bool handed_over() const { return handed_over_; }

 private:
  void hand_over(size_t length);

  sink_function sink_;
  size_t block_bytes_;
  std::unique_ptr<char[]> block_;
  size_t held_ = 0;
  bool handed_over_ = false;
};

#endif  // SERVERREPORT_REFERENCE_ESCAPED_BLOCKS_H_
