// The report runs on a stack of its own size, whatever stack limit the
// process was started with.
#ifndef SERVERREPORT_REPORT_STACK_H_
#define SERVERREPORT_REPORT_STACK_H_

#include <cstddef>

// The deepest document jansson accepts (2,048 levels) takes about 0.6 MiB of
// stack to print and release, in json_dumps above all, on x86-64 with or
// without the sanitizers; this leaves room for larger frames elsewhere (another
// build of jansson, another processor), within a few per cent of a tight
// address-space limit.
constexpr size_t report_stack_bytes = size_t{4} << 20;

// Runs `report` on a thread with report_stack_bytes of stack and returns what
// it returns. The calling thread only waits for it, so the report still runs
// on one thread at a time. Where the thread cannot be had, the program ends
// as out of memory (see out_of_memory.h).
int run_on_report_stack(int (*report)());

#endif  // SERVERREPORT_REPORT_STACK_H_
