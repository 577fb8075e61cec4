#include "sandbox_filter.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "an argument's low word is read from its first four bytes");

enum class check : uint8_t {
  equals,       // the argument's low word is the value
  differs,      // the argument's low word is not the value
  own_socket,   // the low word is the opener's socket
  own_child,    // the low word is the opener's process id
  bits_clear,   // none of the value's bits is set in the low word
  zero,         // the whole 64-bit argument is 0 (a null pointer)
  own_process,  // the low word is this process's id
  no_exec,      // PROT_EXEC is clear, unless the stack must be executable
};

struct condition {
  uint8_t argument;
  check kind;
  uint32_t value;
};

struct call_rule {
  long number;
  uint32_t action;
  std::array<condition, 2> conditions;
  uint8_t condition_count;
};

constexpr call_rule allow(long number) { return {number, SECCOMP_RET_ALLOW, {}, 0}; }
constexpr call_rule allow_if(long number, condition first) {
  return {number, SECCOMP_RET_ALLOW, {first}, 1};
}
constexpr call_rule allow_if(long number, condition first, condition second) {
  return {number, SECCOMP_RET_ALLOW, {first, second}, 2};
}
constexpr call_rule answer(long number, int error) {
  return {number, SECCOMP_RET_ERRNO | static_cast<uint32_t>(error), {}, 0};
}
constexpr condition is(uint8_t argument, uint32_t value) {
  return {argument, check::equals, value};
}
constexpr condition is_not(uint8_t argument, uint32_t value) {
  return {argument, check::differs, value};
}
constexpr condition opener_socket(uint8_t argument) { return {argument, check::own_socket, 0}; }
constexpr condition opener_process(uint8_t argument) { return {argument, check::own_child, 0}; }
constexpr condition without(uint8_t argument, uint32_t bits) {
  return {argument, check::bits_clear, bits};
}
constexpr condition null(uint8_t argument) { return {argument, check::zero, 0}; }
constexpr condition this_process(uint8_t argument) { return {argument, check::own_process, 0}; }
constexpr condition not_executable(uint8_t argument) { return {argument, check::no_exec, 0}; }

// O_TMPFILE carries O_DIRECTORY, which a read-only open of the document
// directory may use; its own bit is the one that creates a file.
constexpr uint32_t write_flags =
    O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY);
// Exactly what the C library passes for a new thread: a new process, or a
// thread sharing less, is refused.
constexpr uint32_t thread_flags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD |
                                  CLONE_SYSVSEM | CLONE_SETTLS | CLONE_PARENT_SETTID |
                                  CLONE_CHILD_CLEARTID;

// One line a call, beside shared_calls below. The library's fetches ask the
// opener for each document and read what it hands over; the rest is the C
// library's: memory, threads, signals, abort, and GLib's abort message. Nothing is opened: every
// file the report reads was opened for it.
constexpr call_rule report_calls[] = {
    allow(SYS_read),
    allow(SYS_pread64),
    // Standard output and standard error alone: a descriptor the caller left
    // open (a log, a socket) is never written.
    allow_if(SYS_write, is(0, STDOUT_FILENO)),
    allow_if(SYS_write, is(0, STDERR_FILENO)),
    allow_if(SYS_writev, is(0, STDOUT_FILENO)),  // the C library's fatal messages
    allow_if(SYS_writev, is(0, STDERR_FILENO)),
    allow(SYS_lseek),
    allow_if(SYS_wait4, opener_process(0)),  // the opener, reaped at the end
    allow(SYS_futex),
    allow(SYS_set_robust_list),
    allow(SYS_rseq),
    allow_if(SYS_clone, is(0, thread_flags)),
    answer(SYS_clone3, ENOSYS),
    // The handler of a refused call stays: a new one could make a refusal
    // pass unseen.
    allow_if(SYS_rt_sigaction, is_not(0, SIGSYS)),
    allow(SYS_rt_sigprocmask),
    allow(SYS_rt_sigreturn),
    allow_if(SYS_ioctl, is(1, TCGETS)),  // isatty
    allow(SYS_getrandom),
    allow(SYS_clock_gettime),  // where the vDSO cannot answer
    allow(SYS_gettimeofday),
    allow_if(SYS_prlimit64, null(0), null(2)),  // reading a limit of its own
    allow(SYS_getpid),
    allow(SYS_gettid),
    allow_if(SYS_tgkill, this_process(0), is(2, SIGABRT)),
    allow(SYS_getpeername),
};

// The opener's calls, beside shared_calls below: the library's walk of the
// path to the document (from the working directory for a relative one, each
// directory's ACL read), the switch of its file-system identity and
// capabilities around the open, and the open itself. It reads no file's
// bytes.
constexpr call_rule opener_calls[] = {
    allow_if(SYS_openat, without(2, write_flags)),
    allow(SYS_readlinkat),
    allow(SYS_getcwd),
    allow(SYS_getxattr),
    allow(SYS_geteuid),
    allow(SYS_getgroups),
    allow(SYS_setgroups),
    allow(SYS_setfsuid),
    allow(SYS_setfsgid),
    allow(SYS_capget),
    allow(SYS_capset),
};

// What both processes do alike: ask and answer over the socket between
// them, look at and close the descriptors that pass, take and give back
// memory (none of it executable), and end.
constexpr call_rule shared_calls[] = {
    allow_if(SYS_sendmsg, opener_socket(0)),
    allow_if(SYS_recvmsg, opener_socket(0)),
    allow(SYS_newfstatat),
#ifdef SYS_fstat
    allow(SYS_fstat),
#endif
    allow(SYS_close),
    allow(SYS_brk),
    allow_if(SYS_mmap, not_executable(2)),
    allow_if(SYS_mprotect, not_executable(2)),
    allow(SYS_munmap),
    allow(SYS_mremap),
    allow(SYS_madvise),
    allow(SYS_exit),
    allow(SYS_exit_group),
};

// The sanitizers' own, in both processes: their alternate signal stack, the
// leak check at exit, whose helper stops the threads by ptrace and lists
// /proc/self/task, and their test of whether memory can be read, which
// writes it into a pipe made there and then (so that a write to any
// descriptor is allowed in such a build).
#ifdef VELMAR_SANITIZER_RUNTIME
constexpr call_rule sanitizer_calls[] = {
    allow(SYS_sigaltstack),
    allow(SYS_sched_getaffinity),
    allow(SYS_sched_yield),
    allow(SYS_getppid),
    allow(SYS_pipe2),
    allow(SYS_wait4),
    allow(SYS_prctl),
    allow(SYS_ptrace),
    allow(SYS_getdents64),
    allow_if(SYS_clone, is(0, CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_UNTRACED)),
    allow_if(SYS_openat, without(2, write_flags)),
    allow(SYS_write),
#ifdef SYS_open
    allow_if(SYS_open, without(1, write_flags)),
#endif
#ifdef SYS_getdents
    allow(SYS_getdents),
#endif
};
#endif

#if defined(__x86_64__)
constexpr uint32_t report_architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t report_architecture = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t report_architecture = 0;
#endif

constexpr uint32_t number_at = offsetof(seccomp_data, nr);
constexpr uint32_t architecture_at = offsetof(seccomp_data, arch);
constexpr uint32_t low_word_at(uint8_t argument) {
  return static_cast<uint32_t>(offsetof(seccomp_data, args) + sizeof(uint64_t) * argument);
}

class program_writer {
 public:
  explicit program_writer(report_filter& filter) : filter_(filter) {}

  // A jump's offsets count from the next instruction.
  void add(uint16_t code, uint32_t k, uint8_t if_true = 0, uint8_t if_false = 0) {
    if (filter_.length == filter_.code.size()) {
      overflow_ = true;
      return;
    }
    filter_.code[filter_.length++] = sock_filter{code, if_true, if_false, k};
  }
  void load(uint32_t offset) { add(BPF_LD | BPF_W | BPF_ABS, offset); }
  void give(uint32_t action) { add(BPF_RET | BPF_K, action); }
  [[nodiscard]] uint16_t length() const { return filter_.length; }
  [[nodiscard]] bool overflowed() const { return overflow_; }

 private:
  report_filter& filter_;
  bool overflow_ = false;
};

bool applies(const condition& test, const filter_settings& settings) {
  return test.kind != check::no_exec || !settings.executable_stack;
}

unsigned instructions_of(const condition& test) { return test.kind == check::zero ? 4 : 2; }

// Each test jumps to the next rule when it fails: a second rule for the same
// call (the leak checker's clone) is then still reached.
void write_condition(program_writer& out, const condition& test, uint32_t value,
                     unsigned next_rule) {
  const auto past = [&](unsigned after) {
    return static_cast<uint8_t>(next_rule - (out.length() + after));
  };
  out.load(low_word_at(test.argument));
  switch (test.kind) {
    case check::bits_clear:
    case check::no_exec:
      out.add(BPF_JMP | BPF_JSET | BPF_K, value, past(1), 0);
      break;
    case check::zero:
      out.add(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, past(1));
      out.load(low_word_at(test.argument) + 4);
      out.add(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, past(1));
      break;
    case check::equals:
    case check::own_process:
    case check::own_socket:
    case check::own_child:
      out.add(BPF_JMP | BPF_JEQ | BPF_K, value, 0, past(1));
      break;
    case check::differs:
      out.add(BPF_JMP | BPF_JEQ | BPF_K, value, past(1), 0);
      break;
  }
}

uint32_t value_of(const condition& test, const filter_settings& settings) {
  switch (test.kind) {
    case check::own_process:
      return static_cast<uint32_t>(settings.process);
    case check::no_exec:
      return PROT_EXEC;
    case check::own_socket:
      return static_cast<uint32_t>(settings.opener_socket);
    case check::own_child:
      return static_cast<uint32_t>(settings.opener);
    case check::equals:
    case check::differs:
    case check::bits_clear:
    case check::zero:
      break;
  }
  return test.value;
}

void write_rule(program_writer& out, const call_rule& rule, const filter_settings& settings) {
  unsigned tests = 0;
  for (unsigned i = 0; i < rule.condition_count; ++i)
    if (applies(rule.conditions.at(i), settings)) tests += instructions_of(rule.conditions.at(i));
  // load, compare, the tests, the answer
  const unsigned next_rule = out.length() + 2 + tests + 1;
  out.load(number_at);
  out.add(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(rule.number), 0,
          static_cast<uint8_t>(tests + 1));
  for (unsigned i = 0; i < rule.condition_count; ++i) {
    const condition& test = rule.conditions.at(i);
    if (applies(test, settings)) write_condition(out, test, value_of(test, settings), next_rule);
  }
  out.give(rule.action);
}

// The architecture first: a call of another one has numbers of its own.
template <size_t count>
report_filter build_filter(const call_rule (&calls)[count], const filter_settings& settings,
                           uint32_t otherwise) {
  report_filter filter;
  if (report_architecture == 0) return filter;
  program_writer out(filter);
  out.load(architecture_at);
  out.add(BPF_JMP | BPF_JEQ | BPF_K, report_architecture, 1, 0);
  out.give(SECCOMP_RET_KILL_PROCESS);
#if defined(__x86_64__)
  // The x32 calls share the architecture's tag and differ by this bit.
  out.load(number_at);
  out.add(BPF_JMP | BPF_JGE | BPF_K, 0x40000000U, 0, 1);
  out.give(SECCOMP_RET_KILL_PROCESS);
#endif
  for (const call_rule& rule : calls) write_rule(out, rule, settings);
  for (const call_rule& rule : shared_calls) write_rule(out, rule, settings);
#ifdef VELMAR_SANITIZER_RUNTIME
  for (const call_rule& rule : sanitizer_calls) write_rule(out, rule, settings);
#endif
  out.give(otherwise);
  if (out.overflowed()) filter.length = 0;
  return filter;
}

}  // namespace

report_filter build_report_filter(const filter_settings& settings) {
  return build_filter(report_calls, settings, SECCOMP_RET_TRAP);
}

report_filter build_opener_filter(const filter_settings& settings) {
  return build_filter(opener_calls, settings, SECCOMP_RET_KILL_PROCESS);
}
