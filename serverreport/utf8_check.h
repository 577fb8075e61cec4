// UTF-8 as jansson takes it: a string it holds, or a key it is given, is
// UTF-8 or is refused, and a string it writes is checked again.
#ifndef SERVERREPORT_UTF8_CHECK_H_
#define SERVERREPORT_UTF8_CHECK_H_

#include <cstddef>

// The length of the longest start of [text, text + size) made of whole
// characters that jansson accepts: no overlong form, no surrogate, nothing
// beyond U+10FFFF, no sequence cut short. `size` when the whole text is.
size_t utf8_valid_length(const char* text, size_t size);

inline bool is_utf8(const char* text, size_t size) { return utf8_valid_length(text, size) == size; }

#endif  // SERVERREPORT_UTF8_CHECK_H_
