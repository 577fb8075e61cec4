// The one rule by which a text from a document reaches the report. Whoever
// wrote a document is trusted less than whoever reads the report, in a
// terminal or pasted into a ticket: no text may break a table's line, steer
// the terminal or reorder what is shown. The characters held back are the
// controls (U+0000 to U+001F, U+007F to U+009F), the Arabic letter mark
// U+061C, the marks U+200E and U+200F, the separators and embeddings U+2028
// to U+202E and the isolates U+2066 to U+2069.
#ifndef SERVERREPORT_TEXT_ESCAPE_H_
#define SERVERREPORT_TEXT_ESCAPE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Whether U+0000 to U+001F are escaped too. A json_dumps text holds none of
// them raw inside its strings, and its line breaks are its layout.
enum class c0_controls : std::uint8_t { escaped, kept };

// Whether a character held back other than a C0 control may begin with
// `byte`: DEL and the leads of the others, whose later bytes never are one.
constexpr bool may_lead_held_back(unsigned char byte) {
  return byte == 0x7F || byte == 0xC2 || byte == 0xD8 || byte == 0xE2;
}

// The code point and UTF-8 length of the character to escape that begins at
// `at` (before `end`); a length of 0 when none begins there.
struct held_back {
  char32_t code_point;
  size_t length;
};
held_back held_back_at(const unsigned char* at, const unsigned char* end, c0_controls c0);

// Where the first character to escape begins in `text`, or the text's size
// where none does.
size_t first_held_back(std::string_view text, c0_controls c0);

// `text` with each of those characters written as its JSON escape: \b \t \n
// \f \r, otherwise \u and four upper-case hex digits, as jansson writes them.
// Nothing else changes. Inside a JSON string the escape stands for the same
// character, so a json_dumps text keeps its value. Nothing when the text
// holds none of them: it is then printed as it is, without a copy. Bytes that
// are not UTF-8 stay as they are.
std::optional<std::string> escaped_copy(std::string_view text, c0_controls c0);

#endif  // SERVERREPORT_TEXT_ESCAPE_H_
