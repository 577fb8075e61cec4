/*
 * Checks documents written under masks in two ways. Small cases with a known outcome hold both
 * written_text and reference_text to an expected document; random documents and masks then compare
 * the two with each other, over several block sizes. The last test runs a deletion and a wildcard
 * replacement together on a nested document.
 */
#include "masked_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_texts.h"
#include "generated_documents.h"
#include "json_owner.h"
#include "text_escape.h"

namespace {

// One document, the masks applied to it in order, and the outcome as compact JSON. The masks point
// at string literals, which last for the whole run.
struct ordering_case {
  const char* label;
  const char* document;
  std::vector<mask_entry> masks;
  const char* expected;
};

// How masks later in a list meet what the earlier ones left.
const ordering_case ordering_cases[] = {
    {"deleted, then set: added at the end",
     R"({"a":1,"k":2,"b":3})",
     {{"k", nullptr}, {"k", "R"}},
     R"({"a":1,"b":3,"k":"R"})"},
    {"set, then deleted",
     R"({"a":1,"k":2,"b":3})",
     {{"k", "R"}, {"k", nullptr}},
     R"({"a":1,"b":3})"},
    {"added in the order they are set",
     R"({"a":1})",
     {{"y", "1"}, {"x", "2"}},
     R"({"a":1,"y":"1","x":"2"})"},
    {"an added member set again keeps its place",
     R"({"a":1})",
     {{"y", "1"}, {"x", "2"}, {"y", "3"}},
     R"({"a":1,"y":"3","x":"2"})"},
    {"an added member deleted and set again goes last",
     R"({"a":1})",
     {{"y", "1"}, {"x", "2"}, {"y", nullptr}, {"y", "4"}},
     R"({"a":1,"x":"2","y":"4"})"},
    {"a member set is a string, which no later mask enters",
     R"({"k":{"s":1},"z":0})",
     {{"k", "R"}, {"k/s", nullptr}},
     R"({"k":"R","z":0})"},
    {"a member entered, then set", R"({"k":{"s":1}})", {{"k/s", "x"}, {"k", "R"}}, R"({"k":"R"})"},
    {"a member deleted is not entered",
     R"({"k":{"s":1},"z":0})",
     {{"k", nullptr}, {"k/s", "x"}},
     R"({"z":0})"},
    {"the wildcard, then a name, into one member",
     R"({"a":{"b":{"c":1}}})",
     {{"*/b/c", "W"}, {"a/b/c", nullptr}},
     R"({"a":{"b":{}}})"},
    {"a name, then the wildcard, into one member",
     R"({"a":{"b":{"c":1}}})",
     {{"a/b/c", nullptr}, {"*/b/c", "W"}},
     R"({"a":{"b":{"c":"W"}}})"},
    {"the wildcard does not enter an array below an object",
     R"({"a":[{"k":1}],"b":{"c":{"k":1}}})",
     {{"*/*/k", nullptr}},
     R"({"a":[{"k":1}],"b":{"c":{}}})"},
    {"a name enters an array, whose objects the wildcard enters",
     R"({"a":[{"k":1},[{"k":2}]]})",
     {{"a/*/k", nullptr}},
     R"({"a":[{},[{"k":2}]]})"},
    {"a replacement that is not UTF-8 deletes", R"({"a":1,"k":2})", {{"k", "\xff"}}, R"({"a":1})"},
    {"a name that is not UTF-8 cannot be set", R"({"a":1})", {{"\xff", "R"}}, R"({"a":1})"},
    {"an object emptied", R"({"o":{"k":1}})", {{"o/k", nullptr}}, R"({"o":{}})"},
    {"a replacement the escape rule holds back",
     R"({"k":1})",
     {{"k", "a\u2028"}},
     R"({"k":"a\u2028"})"},
    {"a root array", R"([{"k":1},2,[{"k":3}]])", {{"*/k", "R"}}, R"([{"k":"R"},2,[{"k":3}]])"},
    {"a name that leads to a number", R"({"k":5})", {{"k/x", "R"}}, R"({"k":5})"},
    {"the same member twice from one wildcard level",
     R"({"a":{"k":{"k":1}}})",
     {{"*/k", "R"}, {"a/k/k", nullptr}},
     R"({"a":{"k":"R"}})"},
};

// The expected document as jansson writes it, escaped by the rule.
std::string expected_text(const char* expected) {
  // Parsing and dumping again lets the cases be written on one line while the comparison is made
  // on indented text. Members keep their order through both steps, so a member in the wrong place
  // fails the case.
  const json_ref document(json_loads(expected, 0, nullptr));
  const json_text text(json_dumps(document.get(), JSON_INDENT(2)));
  // Where escaped_copy gives no text, the dump stands as it is. The newline is the one that
  // print_masked_document puts after a document.
  return escaped_copy(text.get(), c0_controls::kept).value_or(text.get()) + "\n";
}

TEST(MaskedDocument, LaterMasksMeetWhatEarlierOnesLeft) {
  for (const ordering_case& c : ordering_cases) {
    SCOPED_TRACE(c.label);
    const json_ref document(json_loads(c.document, 0, nullptr));
    // A case whose JSON does not parse ends the test here, under its label, instead of comparing
    // the text of a null document.
    ASSERT_TRUE(document);
    EXPECT_EQ(written_text(document.get(), c.masks, 64), expected_text(c.expected));
    // The reference is held to the same outcomes, since the random test below has nothing else to
    // compare with.
    EXPECT_EQ(reference_text(document.get(), c.masks, 64), expected_text(c.expected));
  }
}

// Paths from a few names, the wildcard and the empty name, so that masks
// collide with each other and with the documents' keys; deletions and
// replacements of every kind mixed.
std::vector<mask_entry> random_masks(std::mt19937_64& random, std::vector<std::string>& paths) {
  // "*z" is a wildcard as much as "*" is. The empty name alone makes a path without components,
  // which does nothing; beside others it makes an empty component, as in "a//b".
  static const char* const components[] = {"a", "b", "c", "d", "*", "*z", ""};
  // Three draws in five delete: the two nulls, and "\xff", which cannot be set because it is not
  // UTF-8.
  static const char* const replacements[] = {nullptr, nullptr, "R", "S\u2028\"", "\xff"};
  const size_t count = 1 + random() % 6;
  paths.clear();
  for (size_t i = 0; i < count; ++i) {
    std::string path = components[random() % std::size(components)];
    // Up to three further components, so paths are one to four deep.
    const size_t more = random() % 4;
    for (size_t k = 0; k < more; ++k)
      path += std::string("/") + components[random() % std::size(components)];
    paths.push_back(std::move(path));
  }
  // Made only once `paths` is full: a short string holds its characters inside itself, so a
  // push_back that moved the strings would leave earlier c_str() pointers dangling. The caller
  // owns `paths`, and the masks are good until it is next cleared.
  std::vector<mask_entry> masks;
  masks.reserve(paths.size());
  for (const std::string& path : paths)
    masks.push_back({path.c_str(), replacements[random() % std::size(replacements)]});
  return masks;
}

TEST(MaskedDocument, AnyMasksAsAppliedInPlaceOneAfterTheOther) {
  document_generator generator(20250302);
  document_shape shape;
  shape.few_names = true;
  std::vector<std::string> paths;
  // Blocks of a few bytes make a document cross many block ends, the default size few or none. The
  // rounds take the sizes in turn, 1000 each: round 5 takes 5 % 4 = 1, so 16 bytes.
  const size_t block_sizes[] = {4, 16, 256, document_block_bytes};
  for (int round = 0; round < 4000; ++round) {
    const json_ref document(generator.document(shape));
    const std::vector<mask_entry> masks = random_masks(generator.random(), paths);
    // Spells the masks out for the trace, as in "a/b=(delete) *=R ", so that a failing round can
    // be made into a case of its own.
    std::string list;
    for (const mask_entry& mask : masks)
      list +=
          std::string(mask.path) + "=" + (mask.replacement ? mask.replacement : "(delete)") + " ";
    SCOPED_TRACE("round " + std::to_string(round) + ": " + list);
    const size_t block = block_sizes[static_cast<size_t>(round) % std::size(block_sizes)];
    // The unmasked text, taken before the masks are used and compared again after, shows any
    // change made to the tree.
    const std::string before = written_text(document.get(), {}, block);
    ASSERT_EQ(written_text(document.get(), masks, block),
              reference_text(document.get(), masks, block));
    // The tree is written, never changed.
    ASSERT_EQ(written_text(document.get(), {}, block), before);
  }
}

// The report's own lists on the sample's kind of document.
TEST(MaskedDocument, TheReportsMasksOnADeepSourceList) {
  const json_ref document(
      json_loads(R"({"internal":{"x":1},"public":{"externalSources":{"s1":{"srtpKey":"k","n":"a"},)"
                 R"("s2":{"n":"b"},"s3":[{"srtpKey":"k"}]}}})",
                 0, nullptr));
  const mask_entry masks[] = {{"internal", nullptr}, {"public/externalSources/*/srtpKey", "****"}};
  // The wildcard enters s1 and s2 but not s3, which is an array, so the key inside s3 stays. In s1
  // the key is replaced in its place; s2 has none and gains one at its end, because a mask that
  // sets a member also adds it.
  EXPECT_EQ(written_text(document.get(), masks, 64),
            expected_text(R"({"public":{"externalSources":{"s1":{"srtpKey":"****","n":"a"},)"
                          R"("s2":{"n":"b","srtpKey":"****"},"s3":[{"srtpKey":"k"}]}}})"));
}

}  // namespace
