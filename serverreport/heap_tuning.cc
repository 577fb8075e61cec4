#include "heap_tuning.h"

#include <malloc.h>

void tune_heap_for_document_trees() {
  // Where it fails the heap stays as it was: slower, and no less correct.
  (void)mallopt(M_MXFAST, 0);
  // The report runs on one thread at a time, the main one or (under a small
  // stack limit) a thread of its own. A second arena would buy nothing, and
  // would reserve its 64 MiB heaps of address space apart from the main one,
  // within whatever limit the process has.
  (void)mallopt(M_ARENA_MAX, 1);
}
