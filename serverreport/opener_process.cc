#include "opener_process.h"

#include <fcntl.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "out_of_memory.h"

namespace {

int report_end = -1;
pid_t opener = 0;

bool install(const report_filter& filter) {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1UL, 0UL, 0UL, 0UL) != 0) return false;
  sock_fprog program{filter.length, const_cast<sock_filter*>(filter.code.data())};
  return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0U, &program) == 0;
}

[[noreturn]] void serve(const opener_entry_points& library, int socket,
                        const filter_settings* filtered) {
  // A filter that cannot be had leaves the report without its documents:
  // it says the opener is gone, rather than have one opened unconfined.
  if (filtered != nullptr) {
    filter_settings settings = *filtered;
    settings.process = getpid();
    settings.opener_socket = socket;
    const report_filter filter = build_opener_filter(settings);
    if (filter.length == 0 || !install(filter)) _exit(1);
  }
  // _exit: nothing of the report's, its buffered output least of all, is
  // this process's to flush.
  _exit(library.serve(socket) == 0 ? 0 : 1);
}

// A descriptor above the standard three: a caller that closed one of them
// would otherwise have the report print into the socket, or read from it.
int above_standard(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  (void)close(fd);
  if (moved < 0) die_for_want_of(error);
  return moved;
}

}  // namespace

opener_process start_opener(const opener_entry_points& library, const filter_settings* filtered) {
  int ends[2] = {-1, -1};
  // SOCK_SEQPACKET: a request and its answer are one message each, and a
  // closed end reads as the end, whichever process goes first.
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) die_for_want_of(errno);
  ends[0] = above_standard(ends[0]);
  ends[1] = above_standard(ends[1]);
  const pid_t child = fork();
  if (child < 0) die_out_of_memory();
  if (child == 0) {
    (void)close(ends[0]);
    serve(library, ends[1], filtered);
  }
  // With its own end closed here, the report's end reads as closed once the
  // opener is gone, and the opener's once the report is.
  (void)close(ends[1]);
  library.open_through(ends[0]);
  report_end = ends[0];
  opener = child;
  return {ends[0], child};
}

bool opener_started() { return opener != 0; }

void end_opener() {
  if (opener == 0) return;
  // Its end then reads as closed, and it ends.
  (void)close(report_end);
  while (waitpid(opener, nullptr, 0) < 0 && errno == EINTR) {
  }
  opener = 0;
}
