// Runs a classic BPF program over one system call as seccomp would, so that
// a filter can be checked where the kernel cannot install it (qemu-user).
#ifndef TESTS_SANDBOX_BPF_INTERPRETER_H_
#define TESTS_SANDBOX_BPF_INTERPRETER_H_

#include <linux/filter.h>
#include <linux/seccomp.h>

#include <cstdint>
#include <optional>
#include <span>

// The value the program returns for `call`, or nothing where the program is
// not one seccomp accepts as it runs: an instruction it does not have, a
// load outside seccomp_data or not aligned to a word, a jump past the end, or
// an end without a return.
std::optional<uint32_t> run_filter(std::span<const sock_filter> program, const seccomp_data& call);

#endif  // TESTS_SANDBOX_BPF_INTERPRETER_H_
