// Preloaded into the report (LD_PRELOAD), makes the reads of one document
// file go wrong, as a slow, failing or changing file or a system out of
// descriptors would:
//
//   READ_FAILURE_FILE=NAME   the file whose reads go wrong: the document of
//                            that name in $VELMAR_IPC_DIR, as it is when the
//                            process starts (known by its device and inode:
//                            the report, once it has given up root, may not
//                            even look it up, and reads no link)
//   READ_FAILURE=eintr       its first read is interrupted (EINTR) before
//                            reading anything
//   READ_FAILURE=eio         every read of it fails with EIO
//   READ_FAILURE=resize:N    from its first read on, it reads as though it
//                            had been made N bytes long (zeros where it grows,
//                            as a hole reads): the confined report can change
//                            no file itself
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
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static int first_done;
static long long served;  // bytes of the file read since its first read
static struct stat failing;
static int failing_known;

__attribute__((constructor)) static void find_failing_file(void) {
  const char* name = getenv("READ_FAILURE_FILE");
  const char* directory = getenv("VELMAR_IPC_DIR");
  if (name == NULL || directory == NULL) return;
  char path[4096];
  if (snprintf(path, sizeof path, "%s/%s", directory, name) >= (int)sizeof path) return;
  failing_known = stat(path, &failing) == 0;
}

// Whether `fd` stands for the document named in READ_FAILURE_FILE.
static int is_failing_file(int fd) {
  struct stat opened;
  return failing_known && fstat(fd, &opened) == 0 && failing.st_dev == opened.st_dev &&
         failing.st_ino == opened.st_ino;
}

// A read of the file as though it were `size` bytes long.
static ssize_t read_resized(int fd, char* buffer, size_t count, long long size) {
  if (served >= size) return 0;
  if ((long long)count > size - served) count = (size_t)(size - served);
  ssize_t n = syscall(SYS_read, fd, buffer, count);
  if (n == 0) {
    memset(buffer, 0, count);
    n = (ssize_t)count;
  }
  if (n > 0) served += n;
  return n;
}

ssize_t read(int fd, void* buffer, size_t count) {
  const char* failure = getenv("READ_FAILURE");
  if (failure != NULL && is_failing_file(fd)) {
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
    if (strncmp(failure, "resize:", 7) == 0)
      return read_resized(fd, buffer, count, strtoll(failure + 7, NULL, 10));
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
