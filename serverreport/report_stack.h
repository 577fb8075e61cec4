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

// Runs `report` with at least report_stack_bytes of stack and returns what it
// returns: on the calling thread, the main one, when the process's stack
// limit lets its stack grow that far; otherwise on a thread of its own with
// that stack, for which the calling thread only waits, so the report runs on
// one thread at a time either way. Where that thread cannot be had, the
// program ends as out of memory (see out_of_memory.h).
int run_on_report_stack(int (*report)());

#endif  // SERVERREPORT_REPORT_STACK_H_
