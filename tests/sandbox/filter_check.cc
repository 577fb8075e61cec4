// The report's filter, run through a BPF interpreter: the calls a probe
// tries, each with the answer the kernel must give, and, given qemu -strace
// logs of report runs, every call the report made after it tried to install
// the filter (qemu-user refuses seccomp, so the arm64 filter is checked
// here, as the shipped build makes it).
//
// usage: filter_check [QEMU_STRACE_LOG...]
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bpf_interpreter.h"
#include "sandbox_filter.h"

namespace {

#if defined(__x86_64__)
constexpr uint32_t architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t architecture = AUDIT_ARCH_AARCH64;
#endif

// Verdicts are compared as whole 32-bit values, action and data together, so a trap that carried a
// nonzero data part would not count as refused.
constexpr uint32_t allowed = SECCOMP_RET_ALLOW;
constexpr uint32_t refused = SECCOMP_RET_TRAP;
constexpr uint32_t killed = SECCOMP_RET_KILL_PROCESS;
// The errno fills the low bits beside the action: 0x00050000 | 38 gives 0x00050026.
constexpr uint32_t no_such_call = SECCOMP_RET_ERRNO | ENOSYS;

// Built once, on the first call. read_calls looks names up here and gives a call whose name is
// absent the number -1.
const std::map<std::string_view, long>& call_numbers() {
  static const std::map<std::string_view, long> numbers = {
#include "syscall_names.inc"
  };
  return numbers;
}

// The names qemu prints for the arguments the filter reads.
const std::map<std::string_view, uint64_t>& symbols() {
  static const std::map<std::string_view, uint64_t> values = {
      {"O_RDONLY", O_RDONLY},
      {"O_WRONLY", O_WRONLY},
      {"O_RDWR", O_RDWR},
      {"O_CREAT", O_CREAT},
      {"O_EXCL", O_EXCL},
      {"O_NOCTTY", O_NOCTTY},
      {"O_TRUNC", O_TRUNC},
      {"O_APPEND", O_APPEND},
      {"O_NONBLOCK", O_NONBLOCK},
      {"O_DSYNC", O_DSYNC},
      {"O_SYNC", O_SYNC},
      {"O_DIRECT", O_DIRECT},
      {"O_LARGEFILE", O_LARGEFILE},
      {"O_DIRECTORY", O_DIRECTORY},
      {"O_NOFOLLOW", O_NOFOLLOW},
      {"O_NOATIME", O_NOATIME},
      {"O_CLOEXEC", O_CLOEXEC},
      {"O_PATH", O_PATH},
      {"O_TMPFILE", O_TMPFILE},
      {"PROT_NONE", PROT_NONE},
      {"PROT_READ", PROT_READ},
      {"PROT_WRITE", PROT_WRITE},
      {"PROT_EXEC", PROT_EXEC},
      {"CLONE_VM", CLONE_VM},
      {"CLONE_FS", CLONE_FS},
      {"CLONE_FILES", CLONE_FILES},
      {"CLONE_SIGHAND", CLONE_SIGHAND},
      {"CLONE_THREAD", CLONE_THREAD},
      {"CLONE_SYSVSEM", CLONE_SYSVSEM},
      {"CLONE_SETTLS", CLONE_SETTLS},
      {"CLONE_PARENT_SETTID", CLONE_PARENT_SETTID},
      {"CLONE_CHILD_CLEARTID", CLONE_CHILD_CLEARTID},
      {"CLONE_CHILD_SETTID", CLONE_CHILD_SETTID},
      {"CLONE_VFORK", CLONE_VFORK},
      {"CLONE_UNTRACED", CLONE_UNTRACED},
      {"TCGETS", TCGETS},
      {"SIGABRT", SIGABRT},
      {"AT_FDCWD", static_cast<uint64_t>(static_cast<int64_t>(AT_FDCWD))},
      {"SEEK_SET", SEEK_SET},
      {"SEEK_CUR", SEEK_CUR},
      {"SEEK_END", SEEK_END},
      {"SEEK_DATA", SEEK_DATA},
      {"SEEK_HOLE", SEEK_HOLE},
      {"SIGKILL", SIGKILL},
  };
  return values;
}

// A number, a NULL, a key=number, or symbols and numbers joined by '|';
// nothing for anything else (a string, a structure, a name not above).
std::optional<uint64_t> argument_value(std::string_view text) {
  // Keeps what follows the first '=', so "tidptr=0x10" is read as "0x10".
  if (const size_t equals = text.find('='); equals != std::string_view::npos)
    text.remove_prefix(equals + 1);
  if (text == "NULL") return 0;
  // Parts are combined with OR: "PROT_READ|PROT_WRITE" gives 1 | 2 = 3.
  uint64_t value = 0;
  while (!text.empty()) {
    const size_t bar = text.find('|');
    const std::string part(text.substr(0, bar));
    if (const auto symbol = symbols().find(part); symbol != symbols().end()) {
      value |= symbol->second;
    } else {
      // Base 0 takes decimal, 0x and leading-zero octal alike. A negative number is sign-extended
      // to 64 bits, as a register would hold it: -100 becomes 0xffffffffffffff9c.
      char* end = nullptr;
      const bool negative = part.starts_with('-');
      const uint64_t number = negative ? static_cast<uint64_t>(std::strtoll(part.c_str(), &end, 0))
                                       : std::strtoull(part.c_str(), &end, 0);
      // The number must use up the whole part; "3abc" or an unlisted name makes the entire
      // argument unknown, even where the parts before it were understood.
      if (part.empty() || end != part.c_str() + part.size()) return std::nullopt;
      value |= number;
    }
    text.remove_prefix(bar == std::string_view::npos ? text.size() : bar + 1);
  }
  return value;
}

struct recorded_call {
  pid_t process;
  long number;
  std::array<std::optional<uint64_t>, 6> arguments;
  std::string text;
  bool cut = false;  // another process's output cut into its line
};

// qemu writes a call's line in pieces, and the report's and the opener's
// pieces may cut into each other: a call whose arguments do not close, or
// that holds an argument that is neither a number, a known name, a string
// nor a structure, is such a line.
bool looks_cut(const std::vector<std::string_view>& arguments, bool closed) {
  if (!closed) return true;
  for (const std::string_view argument : arguments) {
    const bool quoted_or_structure =
        !argument.empty() &&
        (argument.front() == '"' || argument.front() == '{' || argument.front() == '[');
    if (!quoted_or_structure && !argument_value(argument)) return true;
  }
  return false;
}

// The arguments between the parenthesis at `open` and its partner, split at
// commas outside strings and brackets; `end` is left after the partner.
std::vector<std::string_view> split_arguments(std::string_view line, size_t open, size_t& end) {
  // The pieces are views into the line, so the line must outlive them.
  std::vector<std::string_view> arguments;
  int depth = 0;
  bool quoted = false;
  size_t start = open + 1;
  for (size_t i = open + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Skipping the character after a backslash keeps an escaped quote from ending the string
      // early, which would expose its commas and brackets to the splitting.
      if (c == '\\')
        ++i;
      else if (c == '"')
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '(' || c == '{' || c == '[') {
      ++depth;
    } else if ((c == ')' && depth == 0) || (c == ',' && depth == 0)) {
      // An empty piece counts before a comma but not before the closing parenthesis, so "getpid()"
      // gives no arguments while "f(,1)" gives an empty one and "1".
      if (i > start || c == ',') arguments.push_back(line.substr(start, i - start));
      start = i + 1;
      if (c == ')') {
        end = i + 1;
        return arguments;
      }
    } else if (c == ')' || c == '}' || c == ']') {
      --depth;
    }
  }
  // Without a closing parenthesis the unfinished last piece is dropped, and the end of the line is
  // reported so that the caller stops there.
  end = line.size();
  return arguments;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Capitals do not belong to a name, which is why read_calls tests for "Unknown syscall" before it
// looks for one.
bool is_name_char(char c) { return (c >= 'a' && c <= 'z') || is_digit(c) || c == '_'; }

// Every call on a line: "PID name(args) = result", "PID Unknown syscall N",
// and a blocking call's line that another thread's call continues.
void read_calls(std::string_view line, std::vector<recorded_call>& calls, bool& bad) {
  size_t at = 0;
  while (at < line.size()) {
    size_t i = at;
    while (i < line.size() && is_digit(line[i])) ++i;
    if (i == at || i >= line.size() || line[i] != ' ') return;
    const std::string_view rest = line.substr(i + 1);
    constexpr std::string_view unknown = "Unknown syscall ";
    if (rest.starts_with(unknown)) {
      recorded_call call{
          static_cast<pid_t>(std::atol(std::string(line.substr(at, i - at)).c_str())),
          std::atol(std::string(rest.substr(unknown.size())).c_str()),
          {},
          {}};
      call.text = std::string(line.substr(at));
      calls.push_back(call);
      return;
    }
    size_t name_end = 0;
    while (name_end < rest.size() && is_name_char(rest[name_end])) ++name_end;
    if (name_end == 0 || name_end >= rest.size() || rest[name_end] != '(') return;
    const std::string name(rest.substr(0, name_end));
    const auto number = call_numbers().find(name);
    size_t end = 0;
    const auto arguments = split_arguments(rest, name_end, end);
    const bool closed = end <= rest.size() && end > 0 && rest[end - 1] == ')';
    recorded_call call{static_cast<pid_t>(std::atol(std::string(line.substr(at, i - at)).c_str())),
                       number != call_numbers().end() ? number->second : -1,
                       {},
                       std::string(rest.substr(0, end))};
    call.cut = looks_cut(arguments, closed);
    if (call.number < 0) {
      std::printf("no number for %s\n", call.text.c_str());
      bad = true;
    }
    for (size_t k = 0; k < arguments.size() && k < call.arguments.size(); ++k)
      call.arguments.at(k) = argument_value(arguments[k]);
    calls.push_back(call);
    // Another thread's call may follow a blocking call's closing parenthesis.
    at = i + 1 + end;
    while (at < line.size() && !is_digit(line[at])) {
      if (line[at] == '=') return;
      ++at;
    }
  }
}

// Judges one call without making it. Only the first filter.length entries of the code array are
// run, and fields not set here, such as the instruction pointer, stay 0.
std::optional<uint32_t> verdict(const report_filter& filter, long number,
                                const std::array<uint64_t, 6>& arguments,
                                uint32_t arch = architecture) {
  seccomp_data call{};
  call.nr = static_cast<int>(number);
  call.arch = arch;
  for (size_t i = 0; i < arguments.size(); ++i) call.args[i] = arguments.at(i);
  return run_filter({filter.code.data(), filter.length}, call);
}

// Any other value is printed in decimal, so a trap with data 1 would appear as 196609.
std::string shown(std::optional<uint32_t> action) {
  if (!action) return "no verdict";
  if (*action == allowed) return "allowed";
  if (*action == refused) return "refused";
  if (*action == killed) return "killed";
  if (*action == no_such_call) return "ENOSYS";
  return std::to_string(*action);
}

// Arguments a case leaves out are 0, and a case that names no architecture uses the one this
// program is built for.
struct probe_case {
  const char* label = nullptr;
  long number = 0;
  std::array<uint64_t, 6> arguments{};
  uint32_t expected = 0;
  uint32_t arch = architecture;
};

// The flags glibc's pthread_create passes to clone. The fork and vfork cases lack CLONE_THREAD and
// expect a refusal.
constexpr uint64_t thread_flags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD |
                                  CLONE_SYSVSEM | CLONE_SETTLS | CLONE_PARENT_SETTID |
                                  CLONE_CHILD_CLEARTID;

constexpr uint64_t probe_socket = 5;

filter_settings settings_of(pid_t process, int socket, pid_t opener) {
  filter_settings settings;
  settings.process = process;
  settings.opener_socket = socket;
  settings.opener = opener;
  return settings;
}
constexpr uint64_t open_flags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
#ifdef VELMAR_SANITIZER_RUNTIME
// The sanitizers' runtime reads /proc/self/maps, lists /proc/self/task and
// writes memory into pipes of its own to learn whether it can be read.
constexpr uint32_t sanitizer_only = allowed;
#else
constexpr uint32_t sanitizer_only = refused;
#endif

int check_cases(const char* process, const report_filter& filter,
                const std::vector<probe_case>& cases) {
  int failed = 0;
  for (const probe_case& test : cases) {
    const auto action = verdict(filter, test.number, test.arguments, test.arch);
    if (action != test.expected) {
      std::printf("%s: %s: %s, expected %s\n", process, test.label, shown(action).c_str(),
                  shown(test.expected).c_str());
      failed = 1;
    }
  }
  std::printf("%zu %s calls checked\n", cases.size(), process);
  return failed;
}

int check_opener_cases(const report_filter& filter) {
  std::vector<probe_case> cases = {
      {"a request", SYS_recvmsg, {probe_socket}, allowed},
      {"an answer", SYS_sendmsg, {probe_socket}, allowed},
      {"another socket's message", SYS_recvmsg, {probe_socket + 1}, killed},
      {"send elsewhere", SYS_sendmsg, {1}, killed},
      {"locate a document", SYS_openat, {0, 0, O_PATH | O_NOFOLLOW | O_CLOEXEC}, allowed},
      {"open a document read-only", SYS_openat, {0, 0, open_flags}, allowed},
      {"a directory's ACL", SYS_getxattr, {}, allowed},
      {"switch the file-system user", SYS_setfsuid, {1000}, allowed},
      {"set capabilities aside", SYS_capset, {}, allowed},
      {"open for writing", SYS_openat, {0, 0, O_WRONLY}, killed},
      {"create", SYS_openat, {0, 0, O_RDONLY | O_CREAT}, killed},
      {"read a document's bytes", SYS_read, {3, 0, 1}, killed},
      {"pread", SYS_pread64, {3, 0, 1}, killed},
      {"socket", SYS_socket, {2, 1, 0}, killed},
      {"execve", SYS_execve, {}, killed},
      {"a thread", SYS_clone, {thread_flags}, killed},
      {"setresuid", SYS_setresuid, {0, 0, 0}, killed},
      {"kill", SYS_kill, {1, 0}, killed},
      {"another architecture", SYS_recvmsg, {probe_socket}, killed, AUDIT_ARCH_I386},
  };
#ifndef VELMAR_SANITIZER_RUNTIME
  cases.push_back({"ptrace", SYS_ptrace, {16, 1}, killed});
  cases.push_back({"write", SYS_write, {2, 0, 1}, killed});
#endif
  return check_cases("opener", filter, cases);
}

int check_probe_cases(const report_filter& filter, pid_t process) {
  const auto pid = static_cast<uint64_t>(process);
  // A vector rather than an array: the build-dependent cases are added
  // below, outside the braced list.
  std::vector<probe_case> cases = {
      {"read", SYS_read, {0, 1, 2}, allowed},
      {"write", SYS_write, {1, 1, 2}, allowed},
      {"the C library's fatal message", SYS_writev, {2, 1, 2}, allowed},
      {"exit", SYS_exit_group, {1}, allowed},
      {"open the directory by path",
       SYS_openat,
       {0, 0, O_RDONLY | O_DIRECTORY | O_PATH | O_CLOEXEC},
       sanitizer_only},
      {"open a document read-only", SYS_openat, {0, 0, open_flags}, sanitizer_only},
      {"openat2", SYS_openat2, {0, 0, 0, 24}, refused},
      {"open by handle", SYS_open_by_handle_at, {0, 0, O_RDONLY}, refused},
      {"ask for a document", SYS_sendmsg, {probe_socket}, allowed},
      {"its answer", SYS_recvmsg, {probe_socket}, allowed},
      {"another socket's message", SYS_recvmsg, {probe_socket + 1}, refused},
      {"send elsewhere", SYS_sendmsg, {1}, refused},
      {"write to an inherited descriptor", SYS_write, {3, 1, 2}, sanitizer_only},
      {"writev to an inherited descriptor", SYS_writev, {3, 1, 2}, refused},
      {"reap the opener", SYS_wait4, {pid + 1}, allowed},
      {"wait for another process", SYS_wait4, {pid + 2}, sanitizer_only},
      {"write to standard error", SYS_write, {2, 1, 2}, allowed},
      {"a handler of another signal", SYS_rt_sigaction, {SIGSEGV}, allowed},
      {"a handler of SIGSYS", SYS_rt_sigaction, {SIGSYS}, refused},
      {"setfsuid(0)", SYS_setfsuid, {0}, refused},
      {"setfsgid(0)", SYS_setfsgid, {0}, refused},
      {"setgroups", SYS_setgroups, {0, 0}, refused},
      {"readlinkat", SYS_readlinkat, {}, refused},
      {"map memory", SYS_mmap, {0, 4096, PROT_READ | PROT_WRITE}, allowed},
      {"start a thread", SYS_clone, {thread_flags}, allowed},
      {"clone3", SYS_clone3, {}, no_such_call},
      {"rseq", SYS_rseq, {}, allowed},
      {"isatty", SYS_ioctl, {1, TCGETS}, allowed},
      {"abort", SYS_tgkill, {pid, 7, SIGABRT}, allowed},
      {"GLib's abort message", SYS_getpeername, {2}, allowed},
      {"read the stack limit", SYS_prlimit64, {0, RLIMIT_STACK, 0, 0x1000}, allowed},
      {"socket", SYS_socket, {2, 1, 0}, refused},
      {"execve", SYS_execve, {}, refused},
      {"fork", SYS_clone, {SIGCHLD | CLONE_CHILD_SETTID | CLONE_CHILD_CLEARTID}, refused},
      {"vfork by clone", SYS_clone, {CLONE_VM | CLONE_VFORK | SIGCHLD}, refused},
      {"new process by clone", SYS_clone, {SIGCHLD}, refused},
      {"open for writing", SYS_openat, {0, 0, O_WRONLY}, refused},
      {"open read-write", SYS_openat, {0, 0, O_RDWR}, refused},
      {"create", SYS_openat, {0, 0, O_RDONLY | O_CREAT}, refused},
      {"truncate", SYS_openat, {0, 0, O_RDONLY | O_TRUNC}, refused},
      {"append", SYS_openat, {0, 0, O_RDONLY | O_APPEND}, refused},
      {"temporary file", SYS_openat, {0, 0, O_TMPFILE | O_RDWR}, refused},
      {"unlink", SYS_unlinkat, {}, refused},
      {"kill(1, 0)", SYS_kill, {1, 0}, refused},
      {"signal another process", SYS_tgkill, {1, 1, SIGABRT}, refused},
      {"another signal", SYS_tgkill, {pid, 7, SIGKILL}, refused},
      {"mmap PROT_EXEC", SYS_mmap, {0, 4096, PROT_READ | PROT_EXEC}, refused},
      {"mprotect PROT_EXEC", SYS_mprotect, {0, 4096, PROT_READ | PROT_EXEC}, refused},
      {"setresuid(0, 0, 0)", SYS_setresuid, {0, 0, 0}, refused},
      {"io_uring_setup", SYS_io_uring_setup, {1, 0}, refused},
      {"ioctl TIOCSTI", SYS_ioctl, {0, TIOCSTI}, refused},
      {"set a limit", SYS_prlimit64, {0, RLIMIT_FSIZE, 0x1000, 0}, refused},
      {"set a limit above 4 GiB", SYS_prlimit64, {0, RLIMIT_FSIZE, 0x100000000ULL, 0}, refused},
      {"another process's limit", SYS_prlimit64, {1, RLIMIT_STACK, 0, 0x1000}, refused},
      {"another architecture", SYS_read, {0, 1, 2}, killed, AUDIT_ARCH_I386},
  };
#if defined(__x86_64__)
  cases.push_back({"x32", SYS_getpid | 0x40000000L, {}, killed});
#endif
#ifndef VELMAR_SANITIZER_RUNTIME
  cases.push_back({"ptrace", SYS_ptrace, {16, 1}, refused});
#endif
#ifdef SYS_open
  cases.push_back({"legacy open", SYS_open, {0, O_RDONLY}, sanitizer_only});
#endif
  return check_cases("report", filter, cases);
}

// Every call of `calls` must be given `filter`'s allowance (clone3 its
// ENOSYS). A call whose verdict could hang on an argument the log does not
// give as a number is run with that argument 0 and with every bit set.
int check_calls(const char* path, const char* process, const report_filter& filter,
                const std::vector<recorded_call>& calls) {
  // A few cut lines in a log are qemu's; more would hide what was called.
  constexpr size_t most_cut = 5;
  int failed = 0;
  size_t cut = 0;
  for (const recorded_call& call : calls) {
    if (call.cut) {
      std::printf("%s: %s: left out, cut by the other process's line: %s\n", path, process,
                  call.text.c_str());
      ++cut;
      continue;
    }
    for (const uint64_t unknown : {uint64_t{0}, ~uint64_t{0}}) {
      std::array<uint64_t, 6> arguments{};
      for (size_t i = 0; i < arguments.size(); ++i)
        arguments.at(i) = call.arguments.at(i).value_or(unknown);
      const auto action = verdict(filter, call.number, arguments);
      const uint32_t expected = call.number == SYS_clone3 ? no_such_call : allowed;
      if (action != expected) {
        std::printf("%s: %s: %s: %s\n", path, process, call.text.c_str(), shown(action).c_str());
        failed = 1;
        break;
      }
    }
  }
  std::printf("%s: %zu calls of the %s checked\n", path, calls.size() - cut, process);
  if (cut > most_cut) {
    std::printf("%s: %zu calls of the %s cut, more than %zu\n", path, cut, process, most_cut);
    failed = 1;
  }
  return failed;
}

// The descriptor that a process's first call of `number` names: the socket
// between the two, which the log shows only where it is used.
int first_descriptor(const std::vector<recorded_call>& calls, long number) {
  for (const recorded_call& call : calls) {
    const auto& first = call.arguments[0];
    if (call.number == number && first.has_value()) return static_cast<int>(*first);
  }
  return -1;
}

// Whether the report makes `call` to confine itself: under qemu, which
// refuses seccomp, the report asks for it first and starts the opener and
// gives up its identity after.
bool confining_call(const recorded_call& call) {
  for (const long number : {long{SYS_seccomp}, long{SYS_prctl}, long{SYS_capset},
                            long{SYS_setresuid}, long{SYS_setresgid}, long{SYS_setgroups}})
    if (call.number == number) return true;
  return false;
}

// The log's first process is the report, any other its opener. The report's
// calls count from the last call it made to confine itself before its first
// request (the two processes' lines may cut into each other, so no single
// call is relied on). The opener's count from its first request: the C
// library's fork and the closing of the report's end come before its filter.
int check_log(const char* path) {
  std::ifstream log(path);
  if (!log) {
    std::printf("%s: cannot be read\n", path);
    return 1;
  }
  std::vector<recorded_call> report_calls;
  std::vector<recorded_call> opener_calls;
  bool bad = false;
  bool confining = false;
  bool asked = false;
  pid_t report = 0;
  pid_t opener = 0;
  std::string line;
  while (std::getline(log, line)) {
    std::vector<recorded_call> on_line;
    read_calls(line, on_line, bad);
    for (const recorded_call& call : on_line) {
      if (report == 0) report = call.process;
      if (call.process != report) {
        if (opener == 0) opener = call.process;
        if (!opener_calls.empty() || call.number == SYS_recvmsg) opener_calls.push_back(call);
        continue;
      }
      if (call.number == SYS_sendmsg) asked = true;
      if (!asked && confining_call(call)) {
        confining = confining || call.number == SYS_seccomp;
        report_calls.clear();
        continue;
      }
      report_calls.push_back(call);
    }
  }
  if (!confining) {
    std::printf("%s: the report never tried to install its filter\n", path);
    return 1;
  }
  if (opener == 0) {
    std::printf("%s: the report started no opener\n", path);
    return 1;
  }
  int failed = bad ? 1 : 0;
  const report_filter report_program =
      build_report_filter(settings_of(report, first_descriptor(report_calls, SYS_sendmsg), opener));
  failed |= check_calls(path, "report", report_program, report_calls);
  const report_filter opener_filter =
      build_opener_filter(settings_of(opener, first_descriptor(opener_calls, SYS_recvmsg), 0));
  failed |= check_calls(path, "opener", opener_filter, opener_calls);
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  const filter_settings settings =
      settings_of(getpid(), static_cast<int>(probe_socket), getpid() + 1);
  const report_filter filter = build_report_filter(settings);
  const report_filter opener = build_opener_filter(settings);
  if (filter.length == 0 || opener.length == 0) {
    std::puts("no filter for this architecture");
    return 1;
  }
  std::printf("filters of %u and %u instructions\n", static_cast<unsigned>(filter.length),
              static_cast<unsigned>(opener.length));
  int failed = check_probe_cases(filter, getpid()) | check_opener_cases(opener);
  for (int i = 1; i < argc; ++i) failed |= check_log(argv[i]);
  return failed;
}
