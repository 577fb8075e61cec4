// The tree of the document fetched last, kept after its caller lets it go,
// so that the next fetch of the same unchanged file hands that very tree
// back instead of building another: the report fetches its configuration
// once for each section that reads it.
#ifndef VELMARUTILS_KEPT_TREE_H_
#define VELMARUTILS_KEPT_TREE_H_

#include <jansson.h>

#include <cstddef>
#include <string_view>

#include "file_identity.h"

// The kept tree of the document `name`, a new reference, where the caller
// of the fetch that built it has let it go (no reference is left but the
// one kept here, on it or on any value in it), `file` is the file it was
// built from, unchanged, and the tree is what `text`, read from that file
// now, parses to. Null otherwise, and the tree is no longer kept.
//
// A kept tree of another document stays kept where `text` is small beside
// the text it was built from, so that a small document fetched between two
// fetches of a large one costs the large one nothing; otherwise it goes
// here, before `text` is parsed.
json_t* take_kept_tree(const char* name, const file_identity& file, std::string_view text) noexcept;

// Keeps a reference on `tree`, just built from the `text_size` bytes read
// from `file` for the document `name`, unless the tree of another document
// is kept (take_kept_tree let it stay).
void keep_tree(const char* name, const file_identity& file, size_t text_size,
               json_t* tree) noexcept;

// The document `name` could not be had: its kept tree, if any, goes.
void forget_kept_tree(const char* name) noexcept;

#endif  // VELMARUTILS_KEPT_TREE_H_
