// Preloaded into the report: at exit, writes the kernel's "Seccomp:" line of
// the process, its ids, groups and capabilities and the owner of its /proc
// entry to standard error, each after "seccomp-status: ", where
// SECCOMP_STATUS is set (read through a descriptor opened before main, as a
// confined report may open nothing and write nowhere else). With SECCOMP_UNAVAILABLE
// set, seccomp(2) fails with ENOSYS, as on a kernel without it.
// It stands in for the C library's syscall(), under its reserved names.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

static int status_file = -1;
static int unavailable;

static void write_line(const char* line, size_t size) {
  static const char prefix[] = "seccomp-status: ";
  char message[sizeof prefix + 256];
  if (size > sizeof message - sizeof prefix) return;
  memcpy(message, prefix, sizeof prefix - 1);
  memcpy(message + sizeof prefix - 1, line, size);
  if (write(STDERR_FILENO, message, sizeof prefix - 1 + size) < 0) return;
}

static void write_field(const char* status, const char* field) {
  const char* line = strstr(status, field);
  if (line == NULL) return;
  ++line;
  const char* end = strchr(line, '\n');
  write_line(line, end != NULL ? (size_t)(end - line) + 1 : strlen(line));
}

// Besides the filter, who the process is at its end; and, where there is no
// filter to refuse the call, whether it is dumpable.
static void write_seccomp_line(void) {
  char status[4096];
  const ssize_t length = pread(status_file, status, sizeof status - 1, 0);
  if (length <= 0) return;
  status[length] = '\0';
  static const char* const fields[] = {
      "\nSeccomp:", "\nUid:", "\nGid:", "\nGroups:", "\nCapEff:", "\nCapPrm:", "\nCapAmb:"};
  for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) write_field(status, fields[i]);
  if (!unavailable) return;
  char dumpable[64];
  const int size = snprintf(dumpable, sizeof dumpable, "Dumpable:\t%d\n", prctl(PR_GET_DUMPABLE));
  if (size > 0) write_line(dumpable, (size_t)size);
}

__attribute__((constructor)) static void arm(void) {
  unavailable = getenv("SECCOMP_UNAVAILABLE") != NULL;
  if (getenv("SECCOMP_STATUS") == NULL) return;
  status_file = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  // The sanitizers' symbolizer, a child, must not write its own.
  (void)unsetenv("SECCOMP_STATUS");
  if (status_file >= 0) (void)atexit(write_seccomp_line);
}

typedef long syscall_function(long, ...);

long syscall(long number, ...) {
  va_list arguments;
  va_start(arguments, number);
  long a[6];
  for (int i = 0; i < 6; ++i) a[i] = va_arg(arguments, long);
  va_end(arguments);
  if (unavailable && number == SYS_seccomp) {
    errno = ENOSYS;
    return -1;
  }
  syscall_function* real = NULL;
  void* symbol = dlsym(RTLD_NEXT, "syscall");
  memcpy((void*)&real, (const void*)&symbol, sizeof real);
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
