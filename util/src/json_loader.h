// Turning a document's text into a jansson tree.
#ifndef VELMARUTILS_JSON_LOADER_H_
#define VELMARUTILS_JSON_LOADER_H_

#include <jansson.h>

#include "padded_text.h"

// Exactly what json_loadb(text, JSON_DECODE_ANY) gives, a new reference or
// null, only sooner: the fast parser builds the tree, and wherever it fails
// or might decide otherwise jansson's own parser decides. Whenever the fast
// parser took the text, the text is released before the tree is built, so
// that the two never take memory at once. Where memory then runs out while
// the tree is built (only a caller without a fatal allocator sees that), the
// result is null and `*text_needed`, when given, is set: json_loadb, which
// holds the text rather than the parser's result beside the tree, might
// still build it from the text read anew (jansson_decode). Where an
// allocation fails anywhere else, the result is null, or the tree when
// jansson built it after the fast parser could not.
json_t* load_json(padded_text&& text, bool* text_needed = nullptr);

// The fast parser's tree of `text`, or null where it fails, where it cannot
// tell that jansson would give the very same tree, or where an allocation
// fails. Never a tree that json_loadb would refuse or build otherwise.
json_t* fast_load(const padded_text& text);

#endif  // VELMARUTILS_JSON_LOADER_H_
