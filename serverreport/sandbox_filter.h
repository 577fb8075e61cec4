// The system calls of the report and of its document opener, as seccomp
// programs: a parser taken over by a hostile document can read what it was
// handed, but not open anything, write anywhere but to standard output and
// standard error, execute, connect or signal; the opener can open and hand
// over, and nothing else.
#ifndef SERVERREPORT_SANDBOX_FILTER_H_
#define SERVERREPORT_SANDBOX_FILTER_H_

#include <linux/filter.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>

// What the program depends on besides the list itself.
struct filter_settings {
  pid_t process = 0;              // the one process a signal may go to (abort)
  bool executable_stack = false;  // a loaded object asked for one: PROT_EXEC is allowed
  int opener_socket = -1;         // the one socket that documents are asked for on
  pid_t opener = 0;               // the one child that may be waited for
};

struct report_filter {
  std::array<sock_filter, 256> code{};
  uint16_t length = 0;
};

// The report's program for the architecture this is built for. A call of
// another architecture (and, on x86-64, an x32 call) kills the process; a
// call off the list raises SIGSYS; clone3 is answered ENOSYS, so that the C
// library starts threads with clone, whose flags the program can read.
report_filter build_report_filter(const filter_settings& settings);

// The opener's: a call of another architecture or off its list kills it.
// It never starts a thread, and says nothing itself: the report tells that
// it is gone.
report_filter build_opener_filter(const filter_settings& settings);

#endif  // SERVERREPORT_SANDBOX_FILTER_H_
