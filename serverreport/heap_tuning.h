// The report builds and releases a few trees of millions of small blocks
// each; the C library's allocator is set up for that before the first one.
#ifndef SERVERREPORT_HEAP_TUNING_H_
#define SERVERREPORT_HEAP_TUNING_H_

// glibc keeps small freed blocks apart in fast bins and merges them all at
// the next large request, by when they have long left the cache. Without
// fast bins a block is merged with its free neighbours as it is freed, while
// jansson has just touched it. The report thread shares the main arena.
// Changes nothing that the report prints; call it before the first fetch.
void tune_heap_for_document_trees();

#endif  // SERVERREPORT_HEAP_TUNING_H_
