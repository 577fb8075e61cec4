// The texts jansson writes for its numbers and its other literals, made here
// for the tables' cells and for the documents alike, so that both read as
// json_dumps reads.
#ifndef SERVERREPORT_JSON_NUMBER_TEXT_H_
#define SERVERREPORT_JSON_NUMBER_TEXT_H_

#include <jansson.h>

#include <cstddef>

// Room enough for either text: INT64_MIN is 20 bytes, the longest real
// ("-2.2250738585072014e-308") 24.
inline constexpr size_t json_number_text_bytes = 32;

// Writes the text of `value` from `out`, which has json_number_text_bytes of
// room, and returns where it ends.
char* write_json_integer(char* out, json_int_t value);

// As jansson writes a real: "%.17g" in the C locale, then ".0" where that
// would read as an integer, and the exponent without its '+' or leading
// zeros. Same room and return as write_json_integer.
char* write_json_real(char* out, double value);

// The text of `value` where it is null, true, false or a number, with the same
// room and return; null, having written nothing, for a string, a container
// or no value. None of those texts holds anything to escape.
char* write_json_literal(char* out, const json_t* value);

#endif  // SERVERREPORT_JSON_NUMBER_TEXT_H_
