// Whether a tree already held is what a document's text parses to, found
// without building a tree: one pass over the text beside a walk of the tree.
#ifndef VELMARUTILS_TEXT_MATCH_H_
#define VELMARUTILS_TEXT_MATCH_H_

#include <jansson.h>

#include <string_view>

// True only where json_loadb(text, JSON_DECODE_ANY) would give a tree equal
// to `tree` (the same types, values, members in the same order and elements)
// and no value of `tree` has a reference but the one its parent holds, the
// root none but the one the caller holds. False at any doubt: whatever
// jansson would refuse, a member given twice, an integer or a real that is
// out of range, a text that is not UTF-8.
bool tree_matches_text(const json_t* tree, std::string_view text);

#endif  // VELMARUTILS_TEXT_MATCH_H_
