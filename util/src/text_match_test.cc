// A kept tree may stand for a text only where jansson would build that very
// tree from it: every "match" is checked against json_loadb.
#include "text_match.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "json_testing.h"

using namespace std::string_literals;

namespace {

// JSON_DECODE_ANY lets a bare number, string or word stand as a whole document. A text jansson
// refuses comes back as null, with the error dropped. The json_ref takes over the one reference
// json_loadb gives, so the root's count stays at 1, as tree_matches_text demands.
json_ref jansson_tree(const std::string& text) {
  return json_ref(json_loadb(text.data(), text.size(), JSON_DECODE_ANY, nullptr));
}

std::string file_text(const std::filesystem::path& path) {
  // Binary mode, so that the matcher and jansson both see the bytes exactly as stored.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Fails unless a match of `tree` and `text` means jansson builds the same
// tree from `text`; returns whether they matched.
bool check_match(const json_t* tree, const std::string& text) {
  // No match is no failure here: the matcher may doubt any text, and the caller decides which
  // doubts are acceptable.
  if (!tree_matches_text(tree, text)) return false;
  const json_ref parsed = jansson_tree(text);
  EXPECT_NE(parsed, nullptr) << "matched a text jansson refuses";
  EXPECT_EQ(tree_text(parsed.get(), 0), tree_text(tree, 0));
  return true;
}

TEST(TreeMatchesText, MatchesWhatJanssonBuildsFromTheSameText) {
  // Compared as a whole at the end, so a file newly doubted fails the test just as one no longer
  // doubted does.
  std::set<std::string> doubted;
  size_t accepted = 0;
  auto try_text = [&](const std::string& name, const std::string& text) {
    const json_ref tree = jansson_tree(text);
    if (tree == nullptr) return;
    ++accepted;
    // For instance `{"a":1,"a":1}` parses to one member; the matcher runs out of members at the
    // second "a" and returns false.
    if (!check_match(tree.get(), text)) doubted.insert(name);
  };
  for (const auto& entry : std::filesystem::directory_iterator(VELMAR_CONFORMANCE_DIR))
    if (entry.path().extension() == ".json")
      try_text(entry.path().filename().string(), file_text(entry.path()));
  for (const auto& entry : std::filesystem::directory_iterator(VELMAR_TEST_DATA))
    try_text(entry.path().filename().string(), file_text(entry.path()));
  EXPECT_GT(accepted, 100u);
  // A repeated key, numbers so small that jansson makes them 0, and a NUL
  // that jansson takes for the end: a fresh parse decides those.
  EXPECT_EQ(doubted, (std::set<std::string>{
                         "i_number_double_huge_neg_exp.json",
                         "i_number_real_underflow.json",
                         "n_multidigit_number_then_00.json",
                         "y_object_duplicated_key.json",
                         "y_object_duplicated_key_and_value.json",
                     }));
}

// Every text one byte away from a document that holds each kind of token.
TEST(TreeMatchesText, MatchesNoTextThatParsesToAnotherTree) {
  const std::string base =
      R"( {"a": [0, -1, 12, 1.5, -0.0, 2e3, 1E-2, true, false, null], )"
      R"("s\u00e9": "x\"\\\/\b\f\n\r\t\u0041\ud83d\ude00\u20ac", "": {}, "e": [],)"
      "\"u\": \"\xc3\xa9\xe2\x82\xac\", \"n\": {\"k\": [[\"v\"]]}}\n";
  const json_ref tree = jansson_tree(base);
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(check_match(tree.get(), base));
  // The `s` suffix keeps the closing NUL as one of the bytes to try; a plain C string would end
  // before it.
  const std::string bytes = " \t\n\r\"\\/,:[]{}0123456789.-+eEtrufalsnbu\x7f\xc3\x80\0"s;
  size_t texts = 0;
  size_t matched = 0;
  for (size_t at = 0; at < base.size(); ++at) {
    for (const char byte : bytes) {
      std::string replaced = base;
      // Where `byte` is already the one at `at`, the text is `base` again and matches.
      replaced[at] = byte;
      std::string inserted = base;
      inserted.insert(at, 1, byte);
      for (const std::string& text : {replaced, inserted}) {
        SCOPED_TRACE(text);
        ++texts;
        matched += check_match(tree.get(), text) ? 1 : 0;
      }
    }
    std::string erased = base;
    erased.erase(at, 1);
    SCOPED_TRACE(erased);
    matched += check_match(tree.get(), erased) ? 1 : 0;
  }
  // Whitespace added or changed between tokens, and "\/" for "/", still match.
  EXPECT_GT(matched, 0u);
  // Nearly every edit breaks the grammar or changes a value, so a larger share of matches would
  // mean edits passing unnoticed.
  EXPECT_LT(matched, texts / 10);
}

TEST(TreeMatchesText, NeverMatchesATreeHeldElsewhere) {
  const std::string text = R"({"a": {"b": [1, "c"]}})";
  const json_ref tree = jansson_tree(text);
  ASSERT_TRUE(tree_matches_text(tree.get(), text));
  // These getters lend their pointers without counting them, so the list itself leaves each count
  // at 1. It covers the root, a nested object, an array, an integer and a string.
  json_t* const inner[] = {
      tree.get(),
      json_object_get(tree.get(), "a"),
      json_object_get(json_object_get(tree.get(), "a"), "b"),
      json_array_get(json_object_get(json_object_get(tree.get(), "a"), "b"), 0),
      json_array_get(json_object_get(json_object_get(tree.get(), "a"), "b"), 1),
  };
  for (json_t* value : inner) {
    // Raises this value's count to 2 for one turn of the loop; its release at the end of the turn
    // leaves the next value tested alone.
    const json_ref held(json_incref(value));
    EXPECT_FALSE(tree_matches_text(tree.get(), text)) << tree_text(value, 0).value_or("");
  }
  // With the extra references gone the same tree matches again, so the refusals came from the
  // counts alone.
  EXPECT_TRUE(tree_matches_text(tree.get(), text));
}

TEST(TreeMatchesText, FindsEveryChangeToTheTree) {
  const std::string text = R"({"a": 1, "b": [2.5, "x"], "c": {"d": null}})";
  const struct {
    const char* what;
    void (*change)(json_t* tree);
  } changes[] = {
      {"an integer", [](json_t* t) { json_integer_set(json_object_get(t, "a"), 2); }},
      {"a real", [](json_t* t) { json_real_set(json_array_get(json_object_get(t, "b"), 0), 2.4); }},
      {"a string",
       [](json_t* t) { json_string_set(json_array_get(json_object_get(t, "b"), 1), "y"); }},
      {"a member gone", [](json_t* t) { json_object_del(json_object_get(t, "c"), "d"); }},
      {"a member added", [](json_t* t) { json_object_set_new(t, "e", json_true()); }},
      {"an element added",
       [](json_t* t) { json_array_append_new(json_object_get(t, "b"), json_null()); }},
      {"the order of members",
       [](json_t* t) {
         // Moves "a" behind "c" with its value unchanged. "z" keeps the value alive while "a" is
         // deleted, and the deletion makes the next set append "a" instead of replacing it in
         // place. Dropping "z" brings the count back to 1, so only the order is left to refuse.
         json_object_set(t, "z", json_object_get(t, "a"));
         json_object_del(t, "a");
         json_object_set(t, "a", json_object_get(t, "z"));
         json_object_del(t, "z");
       }},
      {"a type", [](json_t* t) { json_object_set_new(t, "a", json_real(1)); }},
  };
  for (const auto& c : changes) {
    // A fresh tree each time, so that no change hides behind an earlier one.
    const json_ref tree = jansson_tree(text);
    c.change(tree.get());
    EXPECT_FALSE(tree_matches_text(tree.get(), text)) << c.what;
  }
}

}  // namespace
