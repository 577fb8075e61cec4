/*
 * Runs the null-safe readings over JSON values of each type and over an absent one, then over
 * nested and hand-built objects. The table test parses each row's text and applies every reading
 * to it, so a reading that took a wrong type for its own would fail in that type's row. The
 * readings return pointers borrowed from the parsed document, which a json_ref keeps alive while
 * they are compared.
 */
#include "config_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json_owner.h"

namespace {

struct reading_case {
  const char* label;
  const char* value;  // JSON text, or null for an absent member
  const char* text;   // as_text, null when absent
  long long integer;
  bool truth;
  const char* step;  // member "a", as JSON text, null when absent
  size_t elements;   // elements an array walk visits
};

// The smallest integer is written as a subtraction because 9223372036854775808 does not fit a long
// long before the minus is applied.
const reading_case reading_cases[] = {
    {"absent", nullptr, nullptr, 0, false, nullptr, 0},
    {"null", "null", nullptr, 0, false, nullptr, 0},
    {"true", "true", nullptr, 0, true, nullptr, 0},
    {"false", "false", nullptr, 0, false, nullptr, 0},
    {"integer", "7", nullptr, 7, false, nullptr, 0},
    {"negative integer", "-9223372036854775808", nullptr, -9223372036854775807LL - 1, false,
     nullptr, 0},
    {"real", "1.5", nullptr, 0, false, nullptr, 0},
    {"one", "1", nullptr, 1, false, nullptr, 0},
    {"string of digits", R"("12")", "12", 0, false, nullptr, 0},
    {"string true", R"("true")", "true", 0, false, nullptr, 0},
    {"string with escapes", R"("a\"b\u00e9")", "a\"b\xc3\xa9", 0, false, nullptr, 0},
    {"object", R"({"a":[1,2],"b":{}})", nullptr, 0, false, "[1, 2]", 0},
    {"array", R"([1,"x",{}])", nullptr, 0, false, nullptr, 3},
};

TEST(ConfigReading, EveryReadingAgainstEveryType) {
  for (const reading_case& c : reading_cases) {
    SCOPED_TRACE(c.label);
    json_ref value;
    if (c.value != nullptr) {
      // Most rows are bare scalars, which jansson parses only with JSON_DECODE_ANY. The absent row
      // skips this and leaves a null pointer.
      value.reset(json_loads(c.value, JSON_DECODE_ANY, nullptr));
      ASSERT_TRUE(value);
    }
    if (c.text == nullptr)
      EXPECT_EQ(as_text(value.get()), nullptr);
    else
      EXPECT_STREQ(as_text(value.get()), c.text);
    EXPECT_EQ(as_integer(value.get()), c.integer);
    EXPECT_EQ(as_truth(value.get()), c.truth);

    const json_t* step = object_step(value.get(), "a");
    // Compares pointers: both ways must reach the very same member, or both give null.
    EXPECT_EQ(member_by_walk(value.get(), "a"), step);
    if (c.step == nullptr) {
      EXPECT_EQ(step, nullptr);
    } else {
      // Compared as values, so the spacing of "[1, 2]" against the row's "[1,2]" does not matter.
      const json_ref expected(json_loads(c.step, 0, nullptr));
      EXPECT_TRUE(json_equal(step, expected.get()));
    }

    size_t visited = 0;
    array_walk(value.get(), [&](const json_t*) { ++visited; });
    EXPECT_EQ(visited, c.elements);
  }
}

TEST(ConfigReading, StepsFromAbsentValuesStayAbsent) {
  json_ref document(json_loads(R"({"a":{"b":"text"}})", 0, nullptr));
  EXPECT_STREQ(as_text(object_step(object_step(document.get(), "a"), "b")), "text");
  EXPECT_EQ(object_step(object_step(document.get(), "x"), "b"), nullptr);
  EXPECT_EQ(object_step(object_step(nullptr, "a"), "b"), nullptr);
}

// A key matches whole, by its length and bytes: not where it only begins
// with the name, or holds it up to a NUL.
TEST(ConfigReading, AWalkFindsTheMemberAStepFinds) {
  json_ref object(json_pack("{s:i,s:i}", "ab", 1, "b", 2));
  // The length of 2 keeps the NUL in the key; no plain "a" exists yet, so both look-ups must miss.
  json_object_setn_new(object.get(), "a\0", 2, json_integer(3));
  EXPECT_EQ(member_by_walk(object.get(), "a"), nullptr);
  EXPECT_EQ(object_step(object.get(), "a"), nullptr);
  json_object_set_new(object.get(), "a", json_integer(4));
  for (const char* name : {"a", "ab", "b", "c", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(member_by_walk(object.get(), name), object_step(object.get(), name));
  }
  // The explicit length matters: a view made from the bare literal would end at the NUL and find
  // 4.
  EXPECT_EQ(as_integer(member_by_walk(object.get(), std::string_view("a\0", 2))), 3);
}

}  // namespace
