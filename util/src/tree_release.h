// Letting go of a large tree. jansson frees a tree value by value, each
// reached through the one before: one wait on memory at a time, for a tree
// far larger than the caches. A collection's elements lie in the heap one
// after the other (element_prefetch.h), so they are released here one by
// one, each asked for a few elements before.
#ifndef VELMARUTILS_TREE_RELEASE_H_
#define VELMARUTILS_TREE_RELEASE_H_

#include <jansson.h>

// Drops one reference on `tree` (null: nothing), as json_decref does. Where
// it was the last, the arrays reached from the root through objects alone
// go element by element from the last one; anything held elsewhere stays.
void release_tree(json_t* tree) noexcept;

#endif  // VELMARUTILS_TREE_RELEASE_H_
