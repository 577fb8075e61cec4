// Turning a document's text into a jansson tree.
#ifndef VELMARUTILS_JSON_LOADER_H_
#define VELMARUTILS_JSON_LOADER_H_

#include <jansson.h>

#include "fetched_document.h"
#include "padded_text.h"

// The document `name` in `directory` (document_directory.h), read and
// loaded as load_json loads it. Where memory runs out while the fast parser
// builds the tree (only a caller without a fatal allocator sees that), the
// text is already gone: the file is read anew and json_loadb alone decides,
// which holds the text rather than the parser's result beside the tree and
// may still build it. A shortage in either reading is the reason given.
// The tree may be one an earlier call built and its caller has let go
// (kept_tree.h), where it is exactly what this call would build; `name`
// must then live as long as the process, as the library's file names do.
fetched_document load_document(const char* directory, const char* name);

// Exactly what json_loadb(text, JSON_DECODE_ANY) gives, a new reference or
// null, only sooner: the fast parser builds the tree, and wherever it fails
// or might decide otherwise jansson's own parser decides. Whenever the fast
// parser took the text, the text is released before the tree is built, so
// that the two never take memory at once. Where an allocation fails, the
// result is null, or the tree when jansson built it after the fast parser
// could not.
json_t* load_json(padded_text&& text);

// The fast parser's tree of `text`, or null where it fails, where it cannot
// tell that jansson would give the very same tree, or where an allocation
// fails. Never a tree that json_loadb would refuse or build otherwise.
json_t* fast_load(const padded_text& text);

#endif  // VELMARUTILS_JSON_LOADER_H_
