// Preloaded into the report (LD_PRELOAD), fails exactly one heap allocation
// made after main starts, or records them all.
//
//   FAIL_ALLOCATION=N        the N-th allocation after main starts returns
//                            null (errno ENOMEM); 0 or unset fails none
//   ALLOCATION_LOG=F         F receives one letter per allocation counted, in
//                            order, naming its family: m malloc, c calloc,
//                            r realloc, a the aligned allocators, n operator
//                            new (whose bytes come from malloc)
//   REFUSAL_LOG=F            F receives "N LETTER\n" when the N-th allocation
//                            is refused, before anything else can happen
//   OBJECT_LOG=F             F receives, as the process exits, the path of
//                            every shared object loaded by then, one a line:
//                            the objects whose calls the count must take in,
//                            those opened while the program ran among them
//
// Allocations before main belong to library constructors and are left alone:
// main is armed through __libc_start_main. The process that opens the
// report's documents, a child, counts and fails nothing: the sweep is of the
// report's own allocations. seccomp(2) fails with ENOSYS, as on a kernel
// without it: the logs are descriptors of the shim's, which a filtered report
// could not write. Every call reaches glibc's own
// allocator through its __libc_ entry points, so nothing here allocates.
// The shim exists to stand in for the C library's own, reserved names.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

static int armed;
static unsigned long counted;
static unsigned long fail_at;
static int allocation_log = -1;
static int refusal_log = -1;
static int object_log = -1;
// Non-zero while operator new runs: the malloc it makes is its allocation.
static __thread int inside_new __attribute__((tls_model("initial-exec")));

static void write_all(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, text, length);
    if (n <= 0) return;  // the sweep reads a short log as a failure
    text += n;
    length -= (size_t)n;
  }
}

// True for the one allocation that is to fail; `family` is its letter.
static int refuse(char family) {
  if (!armed) return 0;
  if (inside_new) family = 'n';
  ++counted;
  if (allocation_log >= 0) write_all(allocation_log, &family, 1);
  if (counted != fail_at) return 0;
  if (refusal_log >= 0) {
    char text[32];
    const int length = snprintf(text, sizeof text, "%lu %c\n", counted, family);
    if (length > 0) write_all(refusal_log, text, (size_t)length);
  }
  errno = ENOMEM;
  return 1;
}

void* malloc(size_t size) { return refuse('m') ? NULL : __libc_malloc(size); }
void* calloc(size_t count, size_t size) { return refuse('c') ? NULL : __libc_calloc(count, size); }
void* realloc(void* block, size_t size) { return refuse('r') ? NULL : __libc_realloc(block, size); }
void free(void* block) { __libc_free(block); }

void* memalign(size_t alignment, size_t size) {
  return refuse('a') ? NULL : __libc_memalign(alignment, size);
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

// ::operator new(size_t), which libstdc++'s array and non-throwing forms call
// too. It stays libstdc++'s: a failure reaches the program's new handler or
// throws, through this frame (built with unwind tables), as it would without
// the shim.
typedef void* new_function(size_t);
static new_function* real_new;

static void leave_new(const int* unused) {
  (void)unused;
  --inside_new;
}

// POSIX's way to take a function from dlsym: ISO C has no conversion.
static void* next_symbol(const char* name) { return dlsym(RTLD_NEXT, name); }

void* _Znwm(size_t size) {
  // Library constructors allocate before main, when nothing has looked it up.
  if (real_new == NULL) {
    void* symbol = next_symbol("_Znwm");
    memcpy((void*)&real_new, (const void*)&symbol, sizeof real_new);
  }
  __attribute__((cleanup(leave_new))) const int scope = 0;
  ++inside_new;
  return real_new(size);
}

static int open_log(const char* variable) {
  const char* path = getenv(variable);
  if (path == NULL) return -1;
  return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
}

typedef int main_function(int, char**, char**);
static main_function* real_main;

static void disarm(void) { armed = 0; }

static int armed_main(int argc, char** argv, char** envp) {
  (void)pthread_atfork(NULL, NULL, disarm);
  const char* n = getenv("FAIL_ALLOCATION");
  fail_at = n != NULL ? strtoul(n, NULL, 10) : 0;
  allocation_log = open_log("ALLOCATION_LOG");
  refusal_log = open_log("REFUSAL_LOG");
  object_log = open_log("OBJECT_LOG");
  armed = 1;
  return real_main(argc, argv, envp);
}

static int log_object(struct dl_phdr_info* object, size_t size, void* unused) {
  (void)size;
  (void)unused;
  const char* name = object->dlpi_name;
  // The program itself is named by the sweep, and the kernel's vDSO has no
  // file to read.
  if (strchr(name, '/') == NULL) return 0;
  write_all(object_log, name, strlen(name));
  write_all(object_log, "\n", 1);
  return 0;
}

// At exit rather than at main, so that an object opened on the way counts.
__attribute__((destructor)) static void log_objects(void) {
  if (object_log >= 0) (void)dl_iterate_phdr(log_object, NULL);
}

typedef int start_function(main_function*, int, char**, void (*)(void), void (*)(void),
                           void (*)(void), void*);

int __libc_start_main(main_function* main, int argc, char** argv, void (*init)(void),
                      void (*fini)(void), void (*rtld_fini)(void), void* stack_end) {
  start_function* real_start = NULL;
  void* symbol = next_symbol("__libc_start_main");
  memcpy((void*)&real_start, (const void*)&symbol, sizeof real_start);
  real_main = main;
  return real_start(armed_main, argc, argv, init, fini, rtld_fini, stack_end);
}
typedef long syscall_function(long, ...);

long syscall(long number, ...) {
  va_list arguments;
  va_start(arguments, number);
  long a[6];
  for (int i = 0; i < 6; ++i) a[i] = va_arg(arguments, long);
  va_end(arguments);
  if (number == SYS_seccomp) {
    errno = ENOSYS;
    return -1;
  }
  syscall_function* real = NULL;
  void* symbol = next_symbol("syscall");
  memcpy((void*)&real, (const void*)&symbol, sizeof real);
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
