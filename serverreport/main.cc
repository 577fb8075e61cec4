// velmar-serverreport: one plain-text report of a Velmar installation. It
// takes no arguments and ignores any it is given.
#include "out_of_memory.h"
#include "report.h"

int main() {
  make_out_of_memory_fatal();
  return run_report();
}
