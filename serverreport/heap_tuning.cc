#include "heap_tuning.h"

#include <malloc.h>

void tune_heap_for_document_trees() {
  // Where it fails the heap stays as it was: slower, and no less correct.
  (void)mallopt(M_MXFAST, 0);
}
