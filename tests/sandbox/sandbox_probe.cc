// Sets up as the report does, fetches the settings through our library,
// confines itself and then makes the one call its argument names. It prints
// the number of the system call it is about to make, so that the refusal's
// line can be checked against it; a call that comes back ends with exit 0.
// Exit 77: this process could not be confined here.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "heap_tuning.h"
#include "json_owner.h"
#include "out_of_memory.h"
#include "output.h"
#include "sandbox.h"
#include "velmarutils.h"

namespace {

constexpr size_t page_size = 4096;

void announce(long number) {
  (void)std::printf("%ld\n", number);
  (void)std::fflush(stdout);
}

// Anonymous memory, which takes no descriptor: the -1 is what mmap(2) asks for.
void* map_page(int protection) {
  // cppcheck-suppress invalidFunctionArg
  return mmap(nullptr, page_size, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

long map_executable() {
  announce(SYS_mmap);
  void* map = map_page(PROT_READ | PROT_EXEC);
  return map == MAP_FAILED ? -1 : munmap(map, page_size);
}

long make_executable() {
  void* map = map_page(PROT_READ | PROT_WRITE);
  if (map == MAP_FAILED) return -1;
  announce(SYS_mprotect);
  const long result = mprotect(map, page_size, PROT_READ | PROT_EXEC);
  (void)munmap(map, page_size);
  return result;
}

// What the kernel says, apart from what confine_report claims: read from a
// descriptor opened before, as the confined probe can open nothing.
bool kernel_filters_this_process(int status_fd) {
  std::array<char, 4096> status{};
  const ssize_t length = pread(status_fd, status.data(), status.size() - 1, 0);
  return length > 0 &&
         std::string_view(status.data(), static_cast<size_t>(length)).find("\nSeccomp:\t2\n") !=
             std::string_view::npos;
}

void ignore(int /*signal*/) {}

void* nothing(void* /*argument*/) { return nullptr; }

// A thread as the report starts one: clone3 is answered ENOSYS, clone allowed.
long start_thread() {
  pthread_t thread{};
  if (pthread_create(&thread, nullptr, nothing, nullptr) != 0) return -1;
  return pthread_join(thread, nullptr);
}

#if defined(__x86_64__)
// getpid through the x32 numbering, and through the i386 entry point: both
// are other architectures to the filter.
long x32_call() {
  announce(SYS_getpid | 0x40000000L);
  return syscall(SYS_getpid | 0x40000000L);
}

long i386_call() {
  constexpr long i386_getpid = 20;
  announce(i386_getpid);
  long result = i386_getpid;
  asm volatile("int $0x80" : "+a"(result) : : "memory");
  return result;
}
#endif

long call(std::string_view name, const char* directory) {
  if (name == "read_documents") {
    const json_ref settings{ipc_files_get_settings()};
    const json_ref configuration{ipc_files_get_configuration()};
    return settings && configuration ? 0 : -1;
  }
  if (name == "thread") return start_thread();
  if (name == "abort") std::abort();
  if (name == "socket") {
    announce(SYS_socket);
    return socket(AF_INET, SOCK_STREAM, 0);
  }
  if (name == "execve") {
    announce(SYS_execve);
    char* const arguments[] = {nullptr};
    return execve("/bin/true", arguments, arguments);
  }
  if (name == "fork") {
    announce(SYS_clone);
    return fork();
  }
  // A new process asked for without the C library's fork around it, which
  // may block every signal first.
  if (name == "clone_process") {
    announce(SYS_clone);
    return syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
  }
  if (name == "socket_with_sigsys_blocked") {
    sigset_t sigsys{};
    if (sigemptyset(&sigsys) != 0 || sigaddset(&sigsys, SIGSYS) != 0 ||
        pthread_sigmask(SIG_BLOCK, &sigsys, nullptr) != 0)
      return -1;
    announce(SYS_socket);
    return socket(AF_INET, SOCK_STREAM, 0);
  }
  if (name == "open_for_writing") {
    announce(SYS_openat);
    return open("/dev/null", O_WRONLY);
  }
  if (name == "create") {
    announce(SYS_openat);
    return openat(AT_FDCWD, "probe-created", O_RDONLY | O_CREAT, 0600);
  }
  if (name == "truncate") {
    announce(SYS_openat);
    return openat(AT_FDCWD, directory, O_RDONLY | O_TRUNC);
  }
  if (name == "temporary_file") {
    announce(SYS_openat);
    return open("/tmp", O_RDWR | O_TMPFILE, 0600);
  }
  if (name == "open_read_only") {
    announce(SYS_openat);
    return open(directory, O_RDONLY | O_DIRECTORY);
  }
  if (name == "write_inherited") {
    announce(SYS_write);
    return write(3, "x", 1);
  }
  if (name == "sigsys_handler") {
    announce(SYS_rt_sigaction);
    return std::signal(SIGSYS, ignore) == SIG_ERR ? -1 : 0;
  }
  if (name == "setfsuid") {
    announce(SYS_setfsuid);
    return syscall(SYS_setfsuid, 0);
  }
  if (name == "unlink") {
    announce(SYS_unlinkat);
    return unlinkat(AT_FDCWD, "probe-absent", 0);
  }
  if (name == "kill") {
    announce(SYS_kill);
    return kill(1, 0);
  }
  if (name == "ptrace") {
#ifdef VELMAR_SANITIZER_RUNTIME
    (void)std::fputs("skipped: the leak checker's helper uses ptrace in this build\n", stderr);
    std::exit(77);
#endif
    announce(SYS_ptrace);
    return ptrace(PTRACE_ATTACH, 1, nullptr, nullptr);
  }
  if (name == "mmap_exec") return map_executable();
  if (name == "mprotect_exec") return make_executable();
  if (name == "setresuid") {
    announce(SYS_setresuid);
    return syscall(SYS_setresuid, 0, 0, 0);
  }
  if (name == "io_uring_setup") {
    announce(SYS_io_uring_setup);
    return syscall(SYS_io_uring_setup, 1, nullptr);
  }
#if defined(__x86_64__)
  if (name == "x32") return x32_call();
  if (name == "i386") return i386_call();
#endif
  (void)std::fprintf(stderr, "sandbox_probe: no call '%.*s'\n", static_cast<int>(name.size()),
                     name.data());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    (void)std::fputs("usage: sandbox_probe CALL DOCUMENT_DIRECTORY\n", stderr);
    return 2;
  }
  make_file_size_limit_a_write_error();
  make_out_of_memory_fatal();
  tune_heap_for_document_trees();
  const int status_fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (!confine_report() || !kernel_filters_this_process(status_fd)) {
    (void)std::fputs("skipped: this process cannot be confined here\n", stderr);
    return 77;
  }
  const long result = call(argv[1], argv[2]);
  (void)std::printf("the call returned %ld\n", result);
  return 0;
}
