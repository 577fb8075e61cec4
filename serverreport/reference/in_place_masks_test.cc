/*
 * Holds mask_json_path to a table of small documents, each with a path, a replacement and the
 * exact text that must result. Every case is parsed afresh, masked in place and written out again
 * as compact JSON, so that one string comparison covers the values, the members that must stay and
 * their order. A separate test passes no component list at all, which a path in the table cannot
 * express.
 */
#include "in_place_masks.h"

#include <gtest/gtest.h>

#include <string>

#include "json_owner.h"

namespace {

// One row of the table; the texts are literals, and only the replacement may be null.
struct mask_case {
  const char* label;
  // Any JSON value, a bare scalar included.
  const char* document;
  const char* path;
  // Null deletes the member; any other text is set as a string in its place.
  const char* replacement;
  // Must be spelled as compact writes it, without spaces and with members in the order the
  // document keeps, where a newly added member comes last.
  const char* expected;
};

// In the case of two wildcards, the first enters the object under "a" and the second visits its
// members "b" and "c". The object "b" loses its "k", but "c" is an array, which a wildcard does
// not enter as a child, so the "k" inside it stays.
const mask_case mask_cases[] = {
    {"deletion keeps the other members in order", R"({"a":1,"mqttPsk":"k","b":2})", "mqttPsk",
     nullptr, R"({"a":1,"b":2})"},
    {"a member of that name deeper down stays", R"({"a":{"mqttPsk":1}})", "mqttPsk", nullptr,
     R"({"a":{"mqttPsk":1}})"},
    {"deleting a whole subtree", R"({"internal":{"x":[1,{"y":2}]},"public":{}})", "internal",
     nullptr, R"({"public":{}})"},
    {"wildcard over an object: replaced in place, appended where missing, non-objects passed "
     "over",
     R"({"public":{"externalSources":{"x":{"srtpKey":{"k":1},"u":1},"y":{"u":2},"z":"s"}}})",
     "public/externalSources/*/srtpKey", "****",
     R"({"public":{"externalSources":{"x":{"srtpKey":"****","u":1},"y":{"u":2,"srtpKey":"****"},"z":"s"}}})"},
    {"wildcard over an array: an inner array is not entered",
     R"({"public":{"externalSources":[{"srtpKey":"a"},{},3,[{"srtpKey":"b"}]]}})",
     "public/externalSources/*/srtpKey", "****",
     R"({"public":{"externalSources":[{"srtpKey":"****"},{"srtpKey":"****"},3,[{"srtpKey":"b"}]]}})"},
    {"missing member on the way creates nothing", R"({"public":{}})",
     "public/externalSources/*/srtpKey", "****", R"({"public":{}})"},
    {"missing root member creates nothing", R"({"other":1})", "public/externalSources/*/srtpKey",
     "****", R"({"other":1})"},
    {"array on the way is not entered by name", R"({"public":[{"externalSources":{"a":{}}}]})",
     "public/externalSources/*/srtpKey", "****", R"({"public":[{"externalSources":{"a":{}}}]})"},
    {"string on the way", R"({"public":"x"})", "public/externalSources/*/srtpKey", "****",
     R"({"public":"x"})"},
    {"empty object gains the member", R"({"Orvanthe":{"analytics":{}}})", "Orvanthe/analytics/uid",
     "****", R"({"Orvanthe":{"analytics":{"uid":"****"}}})"},
    {"number where an object is needed", R"({"Orvanthe":{"analytics":7}})",
     "Orvanthe/analytics/uid", "****", R"({"Orvanthe":{"analytics":7}})"},
    {"a number, an array and an object become the string",
     R"({"a":{"uid":5},"b":{"uid":[1]},"c":{"uid":{"d":1}}})", "*/uid", "****",
     R"({"a":{"uid":"****"},"b":{"uid":"****"},"c":{"uid":"****"}})"},
    {"a star followed by text is the wildcard", R"({"a":{"k":1},"b":2})", "*anything/k", "r",
     R"({"a":{"k":"r"},"b":2})"},
    {"two wildcards go two levels down", R"({"a":{"b":{"k":1},"c":[{"k":2}]}})", "*/*/k", nullptr,
     R"({"a":{"b":{},"c":[{"k":2}]}})"},
    {"empty components name the empty key", R"({"":{"":1,"b":2},"c":3})", "/", nullptr,
     R"({"":{"b":2},"c":3})"},
    {"a trailing slash sets the empty key", R"({"a":{"x":1}})", "a/", "r",
     R"({"a":{"x":1,"":"r"}})"},
    {"keys match case and bytes exactly", R"({"MqttPsk":1,"mqttpsk":2})", "mqttPsk", nullptr,
     R"({"MqttPsk":1,"mqttpsk":2})"},
    {"root array: a name finds nothing", R"([{"mqttPsk":1}])", "mqttPsk", nullptr,
     R"([{"mqttPsk":1}])"},
    {"root array: the wildcard enters its objects", R"([{"mqttPsk":1},2])", "*/mqttPsk", nullptr,
     R"([{},2])"},
    {"root scalar", R"(12)", "a", "r", R"(12)"},
    {"the empty path changes nothing", R"({"":1,"a":2})", "", nullptr, R"({"":1,"a":2})"},
    {"a path ending in the wildcard changes nothing", R"({"a":{"b":{"c":1}}})", "a/*", nullptr,
     R"({"a":{"b":{"c":1}}})"},
    {"the wildcard alone changes nothing", R"({"a":{"b":1}})", "*", "r", R"({"a":{"b":1}})"},
    // A masked value once stayed in the clear when its replacement could not be set.
    {"a replacement that cannot be set deletes the member", R"({"a":1,"k":"secret"})", "k", "\xff",
     R"({"a":1})"},
};

// JSON_ENCODE_ANY is needed for a root such as 12, which json_dumps otherwise refuses. A value
// that cannot be written gives a text that equals no expected one, so the comparison fails instead
// of reading a null pointer.
std::string compact(const json_t* value) {
  json_text text(json_dumps(value, JSON_COMPACT | JSON_ENCODE_ANY));
  return text ? text.get() : "(no text)";
}

TEST(MaskJsonPath, EachCaseGivesItsExpectedDocument) {
  for (const mask_case& c : mask_cases) {
    // Names the row in any failure below, until the end of this iteration.
    SCOPED_TRACE(c.label);
    json_error_t error;
    json_ref document(json_loads(c.document, JSON_DECODE_ANY, &error));
    // A document that does not parse ends the whole test here, while a wrong result further down
    // lets the remaining rows run.
    ASSERT_TRUE(document) << error.text;
    // The 0 sets no limit on the number of parts. "a/" splits into "a" and an empty component, "/"
    // into two empty ones, and the empty path into none, leaving only the terminating null.
    string_vector components(g_strsplit(c.path, "/", 0));
    mask_json_path(document.get(), components.get(), c.replacement);
    EXPECT_EQ(compact(document.get()), c.expected);
  }
}

// Differs from the empty path, whose list exists and holds just its terminator: here there is no
// list to read, so the function must return before it looks at the first component.
TEST(MaskJsonPath, NullComponentListChangesNothing) {
  json_ref document(json_loads(R"({"a":1})", 0, nullptr));
  mask_json_path(document.get(), nullptr, nullptr);
  EXPECT_EQ(compact(document.get()), R"({"a":1})");
}

}  // namespace
