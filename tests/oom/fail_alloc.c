// Preloaded into the report (LD_PRELOAD), fails exactly one heap allocation
// made after main starts, or counts them all.
//
//   FAIL_ALLOCATION=N         the N-th allocation after main starts returns
//                             null (errno ENOMEM); 0 or unset fails none
//   ALLOCATION_COUNT_FILE=F   at exit, the number of allocations counted is
//                             written to F
//
// Allocations before main belong to library constructors and are left alone:
// main is armed through __libc_start_main. Every call reaches glibc's own
// allocator through its __libc_ entry points, so nothing here allocates.
// The shim exists to stand in for the C library's own, reserved names.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

static int armed;
static unsigned long counted;
static unsigned long fail_at;

// True for the one allocation that is to fail.
static int refuse(void) {
  if (!armed) return 0;
  if (++counted != fail_at) return 0;
  errno = ENOMEM;
  return 1;
}

void* malloc(size_t size) { return refuse() ? NULL : __libc_malloc(size); }
void* calloc(size_t count, size_t size) { return refuse() ? NULL : __libc_calloc(count, size); }
void* realloc(void* block, size_t size) { return refuse() ? NULL : __libc_realloc(block, size); }
void free(void* block) { __libc_free(block); }

void* memalign(size_t alignment, size_t size) {
  return refuse() ? NULL : __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
void* valloc(size_t size) { return memalign((size_t)sysconf(_SC_PAGESIZE), size); }
void* pvalloc(size_t size) {
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  return memalign(page, (size + page - 1) / page * page);
}
int posix_memalign(void** block, size_t alignment, size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = memalign(alignment, size);
  if (p == NULL) return ENOMEM;
  *block = p;
  return 0;
}

static void write_count(void) {
  const char* path = getenv("ALLOCATION_COUNT_FILE");
  if (path == NULL) return;
  armed = 0;
  char text[32];
  const int length = snprintf(text, sizeof text, "%lu\n", counted);
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, text, (size_t)length) != length) {
    // Nothing to do: the sweep reads a missing count as a failure.
  }
  close(fd);
}

typedef int main_function(int, char**, char**);
static main_function* real_main;

static int armed_main(int argc, char** argv, char** envp) {
  const char* n = getenv("FAIL_ALLOCATION");
  fail_at = n != NULL ? strtoul(n, NULL, 10) : 0;
  // Without it the count is missing, which the sweep takes for a failure.
  (void)atexit(write_count);
  armed = 1;
  return real_main(argc, argv, envp);
}

typedef int start_function(main_function*, int, char**, void (*)(void), void (*)(void),
                           void (*)(void), void*);

int __libc_start_main(main_function* main, int argc, char** argv, void (*init)(void),
                      void (*fini)(void), void (*rtld_fini)(void), void* stack_end) {
  // POSIX's way to take a function from dlsym: ISO C has no conversion.
  start_function* real_start = NULL;
  void* symbol = dlsym(RTLD_NEXT, "__libc_start_main");
  memcpy(&real_start, &symbol, sizeof real_start);
  real_main = main;
  return real_start(armed_main, argc, argv, init, fini, rtld_fini, stack_end);
}
// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
