// The report runs on a stack of its own size, whatever stack limit the
// process was started with.
#ifndef SERVERREPORT_REPORT_STACK_H_
#define SERVERREPORT_REPORT_STACK_H_

#include <cstddef>

// The deepest documents jansson accepts (2,048 levels) printed on the main
// thread under a stack limit of 640 kB but not of 576 kB on x86-64 (of 512 kB
// with the sanitizers), and under 768 kB but not 640 kB on arm64: json_dumps
// takes the most. 4 MiB leaves five times that for larger frames (another
// build of jansson, another compiler) and takes little of a tight
// address-space limit.
constexpr size_t report_stack_bytes = size_t{4} << 20;

// Runs `report` on a thread with report_stack_bytes of stack and returns what
// it returns. The calling thread only waits for it, so the report still runs
// on one thread at a time. Where the thread cannot be had, the program ends
// as out of memory (see out_of_memory.h).
int run_on_report_stack(int (*report)());

#endif  // SERVERREPORT_REPORT_STACK_H_
