// The fast path of the loader, in two steps, so that the caller can release
// the text between them: parsing, then building jansson's tree.
#ifndef VELMARUTILS_FAST_LOAD_H_
#define VELMARUTILS_FAST_LOAD_H_

#include <jansson.h>
#include <simdjson.h>

#include "padded_text.h"

// Parses `text` into `document`; false where the fast parser fails, where
// jansson might decide otherwise than the tree fast_tree would build, where
// the text is beyond 256 MiB, or where malloc cannot give what the parser
// would reserve or, beside the document, what the tree would take at most:
// json_loadb then decides alone. The parser's own buffers are gone when it
// returns: only `document` holds memory, and it no longer needs the text.
bool fast_parse(const padded_text& text, simdjson::dom::document* document);

// jansson's tree of a document that fast_parse accepted, a new reference;
// null only where memory runs out.
json_t* fast_tree(const simdjson::dom::document& document);

#endif  // VELMARUTILS_FAST_LOAD_H_
