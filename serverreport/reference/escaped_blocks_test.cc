#include "escaped_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "text_escape.h"

namespace {

std::string handed;

void keep(const char* text, size_t size) { handed.append(text, size); }

// What the whole text gives at once, the rule the blocks must keep.
std::string escaped_whole(const std::string& text) {
  return escaped_copy(text, c0_controls::kept).value_or(text);
}

std::string through_blocks(const std::string& text, size_t block_bytes,
                           const std::vector<size_t>& piece_sizes) {
  handed.clear();
  escaped_blocks blocks(keep, block_bytes);
  size_t at = 0;
  for (size_t i = 0; at < text.size(); ++i) {
    const size_t size = std::min(piece_sizes[i % piece_sizes.size()], text.size() - at);
    EXPECT_EQ(escaped_blocks::append(text.data() + at, size, &blocks), 0);
    at += size;
  }
  blocks.finish();
  return handed;
}

// A character held back, straddling a boundary at each of its bytes, after
// characters of every length and before the end.
TEST(EscapedBlocks, ACharacterAcrossABoundaryIsEscapedWhole) {
  const char* const texts[] = {
      "ab\u2028cd",
      "abc\u2028d",
      "a\u2028bcd",
      "\u00e9\u2069\u00e9",
      "ab\u009bcdef",
      "abc\u061c",
      "\U0001F600\u202e\U0001F600",
      "a\xe2\x80",                 // cut off at the end of the text
      "\x80\x80\x80\xe2\x80\xa8",  // continuation bytes alone before one
  };
  for (const char* text : texts) {
    for (size_t block = 4; block <= 9; ++block) {
      SCOPED_TRACE(std::string(text) + " in blocks of " + std::to_string(block));
      EXPECT_EQ(through_blocks(text, block, {1}), escaped_whole(text));
      EXPECT_EQ(through_blocks(text, block, {100}), escaped_whole(text));
    }
  }
}

TEST(EscapedBlocks, AnyTextInAnyBlocksAndPiecesIsEscapedAsAWhole) {
  // Held-back characters of one, two and three bytes, characters that share
  // bytes with them, JSON's own escapes and bytes that begin no character.
  const char* const parts[] = {"a",       "\n",     "\x1b",   "\x7f",       "\u0085",
                               "\u00a0",  "\u061c", "\u061d", "\u200e",     "\u2028",
                               "\u2027",  "\u2069", "\u206a", "\U0001200E", "\U0001F600",
                               "\\u2028", "\x80",   "\xe2",   "\xe2\x80"};
  std::mt19937 random(20261225);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const size_t count = random() % 40;
    for (size_t i = 0; i < count; ++i) text += parts[random() % std::size(parts)];
    const size_t block = 4 + random() % 12;
    const std::vector<size_t> pieces{1 + random() % 7, 1 + random() % 30};
    SCOPED_TRACE("round " + std::to_string(round) + ", blocks of " + std::to_string(block));
    ASSERT_EQ(through_blocks(text, block, pieces), escaped_whole(text));
  }
}

TEST(EscapedBlocks, NothingIsHandedOverBeforeABlockIsFull) {
  handed.clear();
  escaped_blocks blocks(keep, 8);
  escaped_blocks::append("1234567", 7, &blocks);
  EXPECT_FALSE(blocks.handed_over());
  EXPECT_EQ(handed, "");
  escaped_blocks::append("8\u2028", 4, &blocks);
  EXPECT_TRUE(blocks.handed_over());
  EXPECT_EQ(handed, "12345678");
  blocks.finish();
  EXPECT_EQ(handed, "12345678\\u2028");
}

}  // namespace
