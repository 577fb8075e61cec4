#include "text_map.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::literals;

// Far more texts than the table was made for, so that it grows several
// times, among them texts that differ only past a NUL, by length alone, or
// not at all: every text keeps the value it was first given, wherever the
// growth moved its slot.
TEST(TextMap, EveryTextKeepsItsFirstValueThroughGrowth) {
  std::vector<std::string> texts = {""s, "\0"s, "\0\0"s, "a\0b"s, "a\0c"s, "a"s, "ab"s};
  for (int i = 0; i < 5000; ++i) texts.push_back("id-" + std::to_string(i));

  text_map<size_t> map(1);
  for (size_t i = 0; i < texts.size(); ++i) map.add_first(texts[i], i);
  for (size_t i = 0; i < texts.size(); ++i) map.add_first(texts[i], i + texts.size());

  for (size_t i = 0; i < texts.size(); ++i) {
    const size_t* found = map.find(texts[i]);
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(*found, i) << i;
  }
  for (const std::string_view absent : {"id-5000"sv, "a\0"sv, "\0\0\0"sv, "b"sv})
    EXPECT_EQ(map.find(absent), nullptr) << absent;
}

}  // namespace
