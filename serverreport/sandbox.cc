#include "sandbox.h"

#include <dlfcn.h>
#include <elf.h>
#include <jansson.h>
#include <link.h>
#include <linux/seccomp.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>

#include "opener_process.h"
#include "report_identity.h"
#include "sandbox_filter.h"
#include "velmarutils.h"

#ifdef VELMAR_SANITIZER_RUNTIME
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The marker and the opener's entry points must come from the object that
// holds the fetches this program calls: a stand-in library without them,
// loaded in front of ours, must not borrow our library's word for calls of
// its own.
bool from_fetch_object(const void* symbol) {
  Dl_info symbol_object{};
  Dl_info fetch_object{};
  const auto* fetch = reinterpret_cast<const void*>(&ipc_files_get_settings);
  return symbol != nullptr && dladdr(symbol, &symbol_object) != 0 &&
         dladdr(fetch, &fetch_object) != 0 && symbol_object.dli_fbase == fetch_object.dli_fbase;
}

// What our library offers: nothing where the library is another, or of
// another revision.
bool library_keeps_within_the_lists(opener_entry_points* library) {
  const void* marker = dlsym(RTLD_DEFAULT, "velmarutils_confinement_revision");
  void* serve = dlsym(RTLD_DEFAULT, "velmarutils_serve_document_openings");
  void* open_through = dlsym(RTLD_DEFAULT, "velmarutils_open_documents_through");
  if (!from_fetch_object(marker) || !from_fetch_object(serve) || !from_fetch_object(open_through) ||
      *static_cast<const int*>(marker) != VELMARUTILS_CONFINEMENT_REVISION)
    return false;
  library->serve = reinterpret_cast<int (*)(int)>(serve);
  library->open_through = reinterpret_cast<void (*)(int)>(open_through);
  return true;
}

// The C library maps every thread's stack executable once any loaded object
// asks for that (or, having no PT_GNU_STACK, is taken to); the kernel's vDSO
// has none and asks for nothing.
int note_stack_request(dl_phdr_info* object, size_t /*size*/, void* executable) {
  const uintptr_t vdso = getauxval(AT_SYSINFO_EHDR);
  if (vdso != 0 && reinterpret_cast<uintptr_t>(object->dlpi_phdr) - vdso < 4096) return 0;
  bool marked = false;
  for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = object->dlpi_phdr[i];
    if (header.p_type != PT_GNU_STACK) continue;
    marked = true;
    if ((header.p_flags & PF_X) != 0) *static_cast<bool*>(executable) = true;
  }
  if (!marked) *static_cast<bool*>(executable) = true;
  return 0;
}

bool stack_is_executable() {
  bool executable = false;
  (void)dl_iterate_phdr(note_stack_request, &executable);
  return executable;
}

// Only write(2) and _exit(2), both on the list, and no formatting that might
// take a lock the refused call was holding.
void report_refused_call(int /*signal*/, siginfo_t* info, void* /*context*/) {
  static constexpr char opening[] = "velmar-serverreport: the sandbox refused system call ";
  std::array<char, sizeof opening + 12> line{};
  size_t length = 0;
  for (const char c : opening)
    if (c != '\0') line.at(length++) = c;
  std::array<char, 10> digits{};
  size_t count = 0;
  auto number = static_cast<unsigned>(info->si_syscall);
  do {
    digits.at(count++) = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0 && count < digits.size());
  while (count > 0) line.at(length++) = digits.at(--count);
  line.at(length++) = '\n';
  // One write of less than PIPE_BUF: the line reaches a pipe whole, never
  // interleaved with another thread's output.
  (void)write(STDERR_FILENO, line.data(), length);
  _exit(1);
}

#ifdef VELMAR_SANITIZER_RUNTIME
// The sanitizers start their symbolizer at their first report, with stat,
// fork and exec, which the filter refuses: started now, a later report still
// shows its stacks whole instead of ending at its first frame.
void start_symbolizer() {
  std::array<char, 64> name{};
  __sanitizer_symbolize_pc(reinterpret_cast<void*>(&start_symbolizer), "%f", name.data(),
                           name.size());
}
#endif

bool seccomp_answers(uint32_t action) {
  return syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
}

}  // namespace

bool confine_report() {
  opener_entry_points library{};
  if (!library_keeps_within_the_lists(&library)) return false;
  filter_settings settings{};
  settings.process = getpid();
  settings.executable_stack = stack_is_executable();
#ifdef VELMAR_SANITIZER_RUNTIME
  start_symbolizer();
#endif
  // jansson seeds its hashes from /dev/urandom at its first object, which
  // the report could no longer open.
  json_object_seed(0);
  // An emulator or valgrind that does not know seccomp(2) says so here.
  // prctl(PR_SET_SECCOMP) is not tried: valgrind passes it through and would
  // confine itself. Without a filter the two processes are still apart.
  const bool filtered = seccomp_answers(SECCOMP_RET_TRAP) &&
                        seccomp_answers(SECCOMP_RET_KILL_PROCESS) &&
                        seccomp_answers(SECCOMP_RET_ERRNO);
  const opener_process opener = start_opener(library, filtered ? &settings : nullptr);
  settings.opener_socket = opener.socket;
  settings.opener = opener.process;
  drop_report_identity();
  if (!filtered) return false;
  const report_filter filter = build_report_filter(settings);
  if (filter.length == 0) return false;
  struct sigaction refusal = {};
  refusal.sa_sigaction = report_refused_call;
  refusal.sa_flags = SA_SIGINFO;
  if (sigemptyset(&refusal.sa_mask) != 0 || sigaction(SIGSYS, &refusal, nullptr) != 0) return false;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1UL, 0UL, 0UL, 0UL) != 0) return false;
  sock_fprog program{filter.length, const_cast<sock_filter*>(filter.code.data())};
  return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
}
