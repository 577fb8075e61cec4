/*
 * Steps through a classic BPF program with one accumulator and an index that moves forward alone,
 * so a run ends after at most one visit to an instruction. The accumulator starts at 0, and a
 * return instruction's constant becomes the verdict.
 */
#include "bpf_interpreter.h"

#include <cstddef>
#include <cstring>

std::optional<uint32_t> run_filter(std::span<const sock_filter> program, const seccomp_data& call) {
  uint32_t accumulator = 0;
  size_t at = 0;
  while (at < program.size()) {
    const sock_filter& instruction = program[at++];
    // The index already points past the jump here, so an offset of 0 means the next instruction.
    const auto jump = [&](bool taken) { at += taken ? instruction.jt : instruction.jf; };
    switch (instruction.code) {
      case BPF_LD | BPF_W | BPF_ABS:
        if (instruction.k % 4 != 0 || instruction.k + 4 > sizeof call) return std::nullopt;
        std::memcpy(&accumulator, reinterpret_cast<const char*>(&call) + instruction.k, 4);
        break;
      case BPF_JMP | BPF_JA:
        at += instruction.k;
        break;
      case BPF_JMP | BPF_JEQ | BPF_K:
        jump(accumulator == instruction.k);
        break;
      case BPF_JMP | BPF_JGE | BPF_K:
        jump(accumulator >= instruction.k);
        break;
      case BPF_JMP | BPF_JGT | BPF_K:
        jump(accumulator > instruction.k);
        break;
      case BPF_JMP | BPF_JSET | BPF_K:
        jump((accumulator & instruction.k) != 0);
        break;
      case BPF_RET | BPF_K:
        return instruction.k;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}
