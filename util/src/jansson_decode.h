// jansson's own parser, for the inputs whose verdict is left to it.
#ifndef VELMARUTILS_JANSSON_DECODE_H_
#define VELMARUTILS_JANSSON_DECODE_H_

#include <jansson.h>

#include <string_view>

// json_loadb(text, JSON_DECODE_ANY), a new reference or null; also null
// where one of its allocations failed, even if it built a tree.
json_t* jansson_decode(std::string_view text);

#endif  // VELMARUTILS_JANSSON_DECODE_H_
