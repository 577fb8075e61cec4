// A document's text on its way to the report, gathered into blocks so that
// no document's whole text is ever held and standard output is written once
// a block.
#ifndef SERVERREPORT_DOCUMENT_BLOCKS_H_
#define SERVERREPORT_DOCUMENT_BLOCKS_H_

#include <cstddef>
#include <functional>
#include <memory>

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Blocks of a few bytes, so that every input the fuzzer makes hands blocks
// over, and fails after some have gone.
constexpr size_t document_block_bytes = 16;
#else
// Large enough that writing costs nothing beside making the text, small
// enough to stay in the cache while it is made.
constexpr size_t document_block_bytes = size_t{64} << 10;
#endif

// Holds the text as it is written and hands it to `sink` a block at a time.
//
// The report has always shown what it had dumped of a document that then
// failed once a block of it had gone out, and nothing of one that failed
// before: the measure is jansson's own text, before the escape rule made it
// longer (text_escape.h). So the blocks count how much longer the rule made
// it, and hand nothing over before jansson's text would have filled a block.
class document_blocks {
 public:
  using sink_function = std::function<void(const char* text, size_t size)>;

  // The most that one call of room() may ask for.
  static constexpr size_t largest_room = 1024;

  explicit document_blocks(sink_function sink, size_t block_bytes = document_block_bytes);

  // Room for `size` bytes (at most largest_room) after what is held. The
  // caller writes there and says where it stopped with advance_to().
  char* room(size_t size) {
    if (size > static_cast<size_t>(end_ - at_)) [[unlikely]]
      make_room();
    return at_;
  }
  void advance_to(char* at) { at_ = at; }

  // A text of any size.
  void append(const char* text, size_t size);

  // Says that the escape rule has just written `bytes` more than jansson's
  // text holds at that place.
  void add_escape_growth(size_t bytes) { escape_growth_ += bytes; }

  // Whether jansson's text of what was written has filled a block: from
  // then on, what is held is the rest of what has been handed over.
  bool handed_over() const { return handed_over_ || dumped_bytes() >= block_bytes_; }

  // Hands over what is held.
  void finish();

 private:
  size_t dumped_bytes() const {
    return handed_bytes_ + static_cast<size_t>(at_ - block_.get()) - escape_growth_;
  }
  void make_room();

  sink_function sink_;
  size_t block_bytes_;
  std::unique_ptr<char[]> block_;
  char* at_;
  char* end_;
  size_t handed_bytes_ = 0;
  size_t escape_growth_ = 0;
  bool handed_over_ = false;
};

#endif  // SERVERREPORT_DOCUMENT_BLOCKS_H_
