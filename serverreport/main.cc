// velmar-serverreport: one plain-text report of a Velmar installation. It
// takes no arguments and ignores any it is given.
#include "heap_tuning.h"
#include "out_of_memory.h"
#include "report.h"

int main() {
  make_out_of_memory_fatal();
  tune_heap_for_document_trees();
  return run_report();
}
