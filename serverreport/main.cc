// velmar-serverreport: one plain-text report of a Velmar installation. It
// takes no arguments and ignores any it is given.
#include "heap_tuning.h"
#include "opener_process.h"
#include "out_of_memory.h"
#include "output.h"
#include "report.h"
#include "report_stack.h"
#include "sandbox.h"

int main() {
  make_file_size_limit_a_write_error();
  make_out_of_memory_fatal();
  tune_heap_for_document_trees();
  // Before the first fetch and the report's thread, which inherits it.
  (void)confine_report();
  const int status = run_on_report_stack(run_report);
  end_opener();
  return status;
}
