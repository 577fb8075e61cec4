// The system calls a report makes, as a seccomp program: a parser taken over
// by a hostile document can read, but not write, execute, connect or signal.
#ifndef SERVERREPORT_SANDBOX_FILTER_H_
#define SERVERREPORT_SANDBOX_FILTER_H_

#include <linux/filter.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>

// What the program depends on besides the list itself.
struct filter_settings {
  pid_t process;          // the one process a signal may go to (abort)
  bool executable_stack;  // a loaded object asked for one: PROT_EXEC is allowed
};

struct report_filter {
  std::array<sock_filter, 256> code{};
  uint16_t length = 0;
};

// The program for the architecture this is built for. A call of another
// architecture (and, on x86-64, an x32 call) kills the process; a call off
// the list raises SIGSYS; clone3 is answered ENOSYS, so that the C library
// starts threads with clone, whose flags the program can read.
report_filter build_report_filter(const filter_settings& settings);

#endif  // SERVERREPORT_SANDBOX_FILTER_H_
