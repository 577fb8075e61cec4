/*
 * Checks printable_text and its two cell makers against exact strings, then that escaping a whole
 * indented dump leaves JSON that parses back to an equal value.
 */
#include "printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableText, ATextWithoutAnythingToEscapeIsPrintedItself) {
  const char text[] = "Lobby \u00e9\u2013\u202f";
  // Compares addresses, not characters: with nothing to escape, c_str() hands back the caller's
  // own pointer.
  EXPECT_EQ(printable_text(text).c_str(), text);
  EXPECT_STREQ(printable_text(nullptr).c_str(), "(null)");
  EXPECT_STREQ(printable_text("a\nb").c_str(), "a\\nb");
}

TEST(PrintableText, CellsReadMembersAsTheTablesDo) {
  // The raw string leaves the escapes to jansson, so "t" holds a real ESC byte and "j" a real
  // U+2028 and line feed.
  const json_ref value(json_loads(R"({"t": "x\u001by", "n": 1, "j": ["\u2028\n"]})", 0, nullptr));
  ASSERT_TRUE(value);
  EXPECT_STREQ(text_cell(json_object_get(value.get(), "t")).c_str(), "x\\u001By");
  EXPECT_STREQ(text_cell(json_object_get(value.get(), "n")).c_str(), "(null)");
  EXPECT_STREQ(text_cell(nullptr).c_str(), "(null)");
  // json_dumps writes the line feed as \n itself but leaves U+2028 raw, so only the latter is
  // escaped afterwards.
  EXPECT_STREQ(json_cell(json_object_get(value.get(), "j")).c_str(), R"(["\u2028\n"])");
  EXPECT_STREQ(json_cell(json_object_get(value.get(), "n")).c_str(), "1");
  EXPECT_STREQ(json_cell(nullptr).c_str(), "(null)");
}

// The escaped text of a document must be the same JSON value, keys included.
TEST(PrintableText, ADocumentKeepsItsValue) {
  const char* const documents[] = {
      R"({"a\u2029": "\u202e\u0085\u007f", "b": ["\\u200e", "\u200e\t"], "c": 1})",
      R"(["\u061c", {"\u2066": {"\u2069": null}}, "\u2065\u00a0"])",
      R"({"plain": ["caf\u00e9", 2.5, true]})",
  };
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    const json_ref value(json_loads(document, 0, nullptr));
    ASSERT_TRUE(value);
    const printable_text text(json_text(json_dumps(value.get(), JSON_INDENT(2))));
    const std::string printed = text.c_str();
    // The tab can be on this list because jansson escapes it inside strings and indents with
    // spaces.
    for (const char* raw :
         {"\x7f", "\u0085", "\u061c", "\u200e", "\u2029", "\u202e", "\u2066", "\u2069", "\t"})
      EXPECT_EQ(printed.find(raw), std::string::npos) << "raw " << raw;
    EXPECT_NE(printed.find('\n'), std::string::npos) << "the layout's line breaks stay";
    const json_ref reread(json_loads(printed.c_str(), 0, nullptr));
    ASSERT_TRUE(reread) << printed;
    EXPECT_TRUE(json_equal(reread.get(), value.get())) << printed;
  }
  EXPECT_STREQ(printable_text(json_text()).c_str(), "(null)");
}

}  // namespace
