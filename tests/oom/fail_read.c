// Preloaded into the report (LD_PRELOAD), makes the reads of one document
// file go wrong, as a slow, failing or changing file or a system out of
// descriptors would:
//
//   READ_FAILURE_FILE=NAME   the file whose reads go wrong: the last
//                            component of the path its descriptor stands for
//   READ_FAILURE=eintr       its first read is interrupted (EINTR) before
//                            reading anything
//   READ_FAILURE=eio         every read of it fails with EIO
//   READ_FAILURE=resize:N    before its first read, the file is made N bytes
//                            long (a hole where it grows)
//   READ_FAILURE=enomem      its first read fails with ENOMEM
//   READ_FAILURE=enfile      every open of its name fails with ENFILE, as when
//                            the system's file table is full (which no test
//                            may fill for real)
//
// Every other read and open, and every one of the file that is not to fail,
// goes to the kernel as it was.
// The shim stands in for the C library's own read() and openat().
// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

static int first_done;

// Whether `fd` stands for the file named in READ_FAILURE_FILE; its path is
// left in `path`.
static int is_failing_file(int fd, char* path, size_t size) {
  const char* name = getenv("READ_FAILURE_FILE");
  if (name == NULL) return 0;
  char link[64];
  if (snprintf(link, sizeof link, "/proc/self/fd/%d", fd) <= 0) return 0;
  // readlinkat, not readlink: the confined report may make the one call.
  const ssize_t length = readlinkat(AT_FDCWD, link, path, size - 1);
  if (length <= 0) return 0;
  path[length] = '\0';
  const char* last = strrchr(path, '/');
  return last != NULL && strcmp(last + 1, name) == 0;
}

static void resize(const char* path, const char* size) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  (void)ftruncate(fd, (off_t)strtoll(size, NULL, 10));
  close(fd);
}

ssize_t read(int fd, void* buffer, size_t count) {
  const char* failure = getenv("READ_FAILURE");
  char path[4096];
  if (failure != NULL && is_failing_file(fd, path, sizeof path)) {
    const int first = !first_done;
    first_done = 1;
    if (strcmp(failure, "eio") == 0) {
      errno = EIO;
      return -1;
    }
    if (first && strcmp(failure, "eintr") == 0) {
      errno = EINTR;
      return -1;
    }
    if (first && strcmp(failure, "enomem") == 0) {
      errno = ENOMEM;
      return -1;
    }
    if (first && strncmp(failure, "resize:", 7) == 0) resize(path, failure + 7);
  }
  return syscall(SYS_read, fd, buffer, count);
}

// Decided on the name alone: the opens that fail are those that would have
// given the descriptor, so there is none to ask the kernel about.
static int fails_to_open(const char* path) {
  const char* failure = getenv("READ_FAILURE");
  const char* name = getenv("READ_FAILURE_FILE");
  if (failure == NULL || name == NULL || strcmp(failure, "enfile") != 0) return 0;
  const char* last = strrchr(path, '/');
  return strcmp(last != NULL ? last + 1 : path, name) == 0;
}

int openat(int directory, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  if (fails_to_open(path)) {
    errno = ENFILE;
    return -1;
  }
  return (int)syscall(SYS_openat, directory, path, flags, mode);
}
// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
