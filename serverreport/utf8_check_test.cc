#include "utf8_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "json_owner.h"

namespace {

// jansson's own answer: it refuses to hold a string that is not UTF-8.
bool jansson_takes(const std::string& text) {
  const json_ref value(json_stringn(text.data(), text.size()));
  return value != nullptr;
}

// Characters of every length, and every way a sequence can fail: overlong
// forms of each length, surrogates, beyond U+10FFFF, leads that begin
// nothing, continuation bytes alone, sequences cut short.
const char* const pieces[] = {
    "a",
    "\x7f",
    "\xc2\x80",
    "\xdf\xbf",
    "\xe0\xa0\x80",
    "\xed\x9f\xbf",
    "\xee\x80\x80",
    "\xef\xbf\xbf",
    "\xf0\x90\x80\x80",
    "\xf4\x8f\xbf\xbf",
    "\xc0\x80",
    "\xc1\xbf",
    "\xe0\x9f\xbf",
    "\xf0\x8f\xbf\xbf",
    "\xed\xa0\x80",
    "\xed\xbf\xbf",
    "\xf4\x90\x80\x80",
    "\xf5\x80\x80\x80",
    "\xff",
    "\x80",
    "\xbf",
    "\xe2\x80",
    "\xf0\x90\x80",
    "\xc2",
    "\xe2\x28\xa1",
    "12345678",
};

// The length found is where jansson starts to refuse: it takes that much,
// and no longer start up to the end of the character there.
TEST(Utf8Check, FindsWhereJanssonStartsToRefuse) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const size_t count = random() % 8;
    for (size_t i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    SCOPED_TRACE(testing::PrintToString(text));
    const size_t valid = utf8_valid_length(text.data(), text.size());
    ASSERT_LE(valid, text.size());
    ASSERT_TRUE(jansson_takes(text.substr(0, valid)));
    for (size_t end = valid + 1; end <= std::min(text.size(), valid + 4); ++end)
      ASSERT_FALSE(jansson_takes(text.substr(0, end))) << "to " << end;
    ASSERT_EQ(is_utf8(text.data(), text.size()), jansson_takes(text));
  }
}

}  // namespace
