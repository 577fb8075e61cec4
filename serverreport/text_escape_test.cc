#include "text_escape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Both texts and expectations are NUL-terminated, so U+0000 cannot stand in this table; the sweep
// over two words covers it with std::string.
struct escape_case {
  const char* label;
  const char* text;
  const char* escaped;  // with the C0 controls escaped; == text where nothing changes
  const char* c0_kept;  // with them kept, as for a json_dumps text
};

// The boundaries of every range, alone and between characters of one, two,
// three and four bytes.
const escape_case escape_cases[] = {
    {"empty", "", "", ""},
    {"ASCII", "Lobby 1 \"main\" / {x}", "Lobby 1 \"main\" / {x}", "Lobby 1 \"main\" / {x}"},
    {"short escapes", "\b\t\n\f\r", "\\b\\t\\n\\f\\r", "\b\t\n\f\r"},
    {"C0 without a short escape", "\x01\x0b\x1b", "\\u0001\\u000B\\u001B", "\x01\x0b\x1b"},
    {"U+001F, U+0020", "\x1f ", "\\u001F ", "\x1f "},
    {"U+007E, U+007F", "~\x7f", "~\\u007F", "~\\u007F"},
    {"U+0080, U+009B, U+009F", "\u0080\u009b\u009f", "\\u0080\\u009B\\u009F",
     "\\u0080\\u009B\\u009F"},
    {"U+009F, U+00A0", "\u009f\u00a0", "\\u009F\u00a0", "\\u009F\u00a0"},
    {"U+061B, U+061C, U+061D", "\u061b\u061c\u061d", "\u061b\\u061C\u061d", "\u061b\\u061C\u061d"},
    {"U+200B, U+200D, U+200E, U+200F, U+2010", "\u200b\u200d\u200e\u200f\u2010",
     "\u200b\u200d\\u200E\\u200F\u2010", "\u200b\u200d\\u200E\\u200F\u2010"},
    {"U+2013 stays", "\u2013", "\u2013", "\u2013"},
    {"U+2027, U+2028, U+2029", "\u2027\u2028\u2029", "\u2027\\u2028\\u2029",
     "\u2027\\u2028\\u2029"},
    {"U+202A to U+202E, U+202F", "\u202a\u202b\u202c\u202d\u202e\u202f",
     "\\u202A\\u202B\\u202C\\u202D\\u202E\u202f", "\\u202A\\u202B\\u202C\\u202D\\u202E\u202f"},
    {"U+2065, U+2066", "\u2065\u2066", "\u2065\\u2066", "\u2065\\u2066"},
    {"U+2069, U+206A", "\u2069\u206a", "\\u2069\u206a", "\\u2069\u206a"},
    {"between two-byte characters", "\u00e9\u2028\u00e9", "\u00e9\\u2028\u00e9",
     "\u00e9\\u2028\u00e9"},
    {"between three-byte characters", "\u65e5\u202e\u672c", "\u65e5\\u202E\u672c",
     "\u65e5\\u202E\u672c"},
    {"after a run of non-ASCII", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u009b",
     "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\\u009B",
     "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\\u009B"},
    {"four bytes", "\U0001F600\u2066\U0001F600", "\U0001F600\\u2066\U0001F600",
     "\U0001F600\\u2066\U0001F600"},
    // The last three bytes of U+1200E are those of U+200E.
    {"U+1200E stays", "\U0001200E", "\U0001200E", "\U0001200E"},
    {"a backslash spelling an escape", "\\u001B\\n", "\\u001B\\n", "\\u001B\\n"},
    {"an escape beside a backslash", "\\\x1b", "\\\\u001B", "\\\x1b"},
    {"cut off at the end", "a\xe2\x80", "a\xe2\x80", "a\xe2\x80"},
    {"a lead byte alone at the end", "a\xc2", "a\xc2", "a\xc2"},
    {"a continuation byte alone", "\x9b[2J", "\x9b[2J", "\x9b[2J"},
    {"a layout of lines", "{\n  \"a\": \"\u2028\"\n}", "{\\n  \"a\": \"\\u2028\"\\n}",
     "{\n  \"a\": \"\\u2028\"\n}"},
};

std::string applied(const char* text, c0_controls c0, bool& copied) {
  const std::optional<std::string> escaped = escaped_copy(text, c0);
  copied = escaped.has_value();
  // The first character held back is where the copy first differs.
  const std::string_view original(text);
  std::string result = escaped.value_or(text);
  const size_t differs = static_cast<size_t>(
      std::mismatch(original.begin(), original.end(), result.begin(), result.end()).first -
      original.begin());
  EXPECT_EQ(first_held_back(original, c0), differs);
  return result;
}

TEST(TextEscape, EveryRangeAndItsNeighbours) {
  for (const escape_case& c : escape_cases) {
    SCOPED_TRACE(c.label);
    bool copied = false;
    EXPECT_EQ(applied(c.text, c0_controls::escaped, copied), c.escaped);
    EXPECT_EQ(copied, std::string(c.escaped) != c.text) << "a copy only where something changed";
    EXPECT_EQ(applied(c.text, c0_controls::kept, copied), c.c0_kept);
    EXPECT_EQ(copied, std::string(c.c0_kept) != c.text);
  }
}

// Texts are passed eight bytes at a time: a character to escape is found at
// every place within a word, across two, and in the bytes after the last,
// behind ASCII and behind characters that are looked at closer and stay.
TEST(TextEscape, AHeldBackCharacterIsFoundWhereverItStands) {
  const struct {
    const char* character;
    const char* escape;
  } held_back[] = {{"\x1b", "\\u001B"},   {"\x7f", "\\u007F"},   {"\u009b", "\\u009B"},
                   {"\u061c", "\\u061C"}, {"\u2028", "\\u2028"}, {"\u2069", "\\u2069"}};
  for (const char* filler : {"a", "\u00e9"}) {
    for (const auto& h : held_back) {
      for (size_t length = 0; length <= 40; ++length) {
        for (size_t at = 0; at <= length; ++at) {
          SCOPED_TRACE(std::string(h.escape) + " after " + std::to_string(at) + " of " +
                       std::to_string(length) + " " + filler);
          std::string text;
          for (size_t i = 0; i < at; ++i) text += filler;
          std::string expected = text;
          const std::string after(length - at, 'b');
          text.append(h.character).append(after);
          expected.append(h.escape).append(after);
          const std::optional<std::string> escaped = escaped_copy(text, c0_controls::escaped);
          ASSERT_EQ(escaped, expected);
        }
        std::string plain;
        for (size_t i = 0; i < length; ++i) plain += filler;
        EXPECT_FALSE(escaped_copy(plain + "\u00a0", c0_controls::escaped)) << length;
      }
    }
  }
}

// The UTF-8 of a code point below U+10000.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6U));
    out += static_cast<char>(0x80 | (c & 0x3FU));
  } else {
    // U+2028 gives E2, 80, A8: 2 from the top four bits, 0 from the middle six, 0x28 from the low
    // six.
    out += static_cast<char>(0xE0 | (c >> 12U));
    out += static_cast<char>(0x80 | ((c >> 6U) & 0x3FU));
    out += static_cast<char>(0x80 | (c & 0x3FU));
  }
  return out;
}

// JSON's escape of a held-back character, written apart from the rule's own.
std::string json_escape(char32_t c) {
  switch (c) {
    case 0x08:
      return "\\b";
    case 0x09:
      return "\\t";
    case 0x0A:
      return "\\n";
    case 0x0C:
      return "\\f";
    case 0x0D:
      return "\\r";
    default: {
      // Six characters and the terminating NUL need seven bytes, as long as the code point has at
      // most four hex digits.
      char hex[8];
      (void)std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
      return hex;
    }
  }
}

// The eight-bytes-at-a-time scan must see every held-back character at every
// byte of a word and of the next one, each alone in a text of ASCII.
TEST(TextEscape, EveryHeldBackCharacterAtEveryPositionOfTwoWords) {
  std::vector<char32_t> held_back;
  for (char32_t c = 0x00; c <= 0x1F; ++c) held_back.push_back(c);
  for (char32_t c = 0x7F; c <= 0x9F; ++c) held_back.push_back(c);
  for (const char32_t c : {0x061C, 0x200E, 0x200F}) held_back.push_back(c);
  for (char32_t c = 0x2028; c <= 0x202E; ++c) held_back.push_back(c);
  for (char32_t c = 0x2066; c <= 0x2069; ++c) held_back.push_back(c);
  for (const char32_t c : held_back) {
    for (size_t at = 0; at <= 15; ++at) {
      SCOPED_TRACE(json_escape(c) + " at byte " + std::to_string(at));
      const std::string before(at, 'a');
      const std::string after(24 - at, 'b');
      std::string text = before;
      text.append(utf8(c)).append(after);
      std::string escaped = before;
      escaped.append(json_escape(c)).append(after);
      EXPECT_EQ(escaped_copy(text, c0_controls::escaped).value_or(text), escaped);
      const bool c0 = c < 0x20;
      EXPECT_EQ(escaped_copy(text, c0_controls::kept).value_or(text), c0 ? text : escaped);
    }
  }
}

TEST(TextEscape, EveryCharacterOfATextFullOfThem) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    text += "\u202e\x1b";
    expected += "\\u202E\\u001B";
  }
  EXPECT_EQ(escaped_copy(text, c0_controls::escaped).value_or(""), expected);
}

}  // namespace
