#!/bin/bash
# Every call a taken-over parser might try, each in a confined probe of its
# own: refused with the sandbox's one line and exit 1, or, for a call of
# another architecture or one made while SIGSYS is blocked (the kernel then
# cannot run the handler), the process killed (SIGSYS, status 159) without a
# word. The C library's fork() blocks every signal around its clone in some
# releases and not in others, so it may end either way, never with a child.
# What the report does must still work confined.
#
# usage: probe_cases.sh PROBE DOCUMENTS_DIR EXECSTACK_PROBE
#   EXECSTACK_PROBE  the probe linked to ask for an executable stack
# $REPORT_EMULATOR, when set, runs the probe (a cross build under qemu).
set -u
probe=$1 documents=$2 execstack_probe=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
ulimit -c 0  # the killed cases leave no core behind

# Descriptor 3 is a file the caller left open for writing: it must stay empty.
run() {  # call [probe]
  # shellcheck disable=SC2086  # the emulator is a command with its options
  VELMAR_IPC_DIR=$documents ${REPORT_EMULATOR:-} "${2:-$probe}" "$1" "$documents" \
    >"$scratch/out" 2>"$scratch/err" </dev/null 3>>"$scratch/inherited"
  status=$?
}

failed=0 skipped=()
run read_documents
if [[ $status -eq 77 ]]; then
  cat "$scratch/err"
  exit 77
fi

fail() {
  echo "$call: $*"
  failed=1
}

# What a report does: fetch the documents, start its thread.
for call in read_documents thread; do
  run "$call"
  [[ $status -eq 0 && ! -s $scratch/err ]] ||
    fail "exit $status, expected 0; standard error: $(head -c 300 "$scratch/err")"
done
# Where a loaded object asks for an executable stack, every thread's stack
# is mapped executable, and the report's thread must still start.
call=thread_on_executable_stack
run thread "$execstack_probe"
[[ $status -eq 0 && ! -s $scratch/err ]] ||
  fail "exit $status, expected 0; standard error: $(head -c 300 "$scratch/err")"
# abort() stays an abort: the process ends by its own SIGABRT.
call=abort
run abort
[[ $status -eq 134 ]] || fail "exit $status, expected 134 (SIGABRT)"

refused=(socket execve clone_process open_for_writing create truncate temporary_file unlink kill
  ptrace mmap_exec mprotect_exec setresuid io_uring_setup sigsys_handler setfsuid)
# The sanitizers' runtime reads /proc itself, and writes into pipes of its
# own: it may open read-only and write anywhere in that build.
if [[ -z ${VELMAR_SANITIZER_BUILD:-} ]]; then
  refused+=(open_read_only write_inherited)
else
  echo "left out: open_read_only, write_inherited: the sanitizers' runtime opens and writes itself"
fi
killed=(socket_with_sigsys_blocked)
[[ $(uname -m) == x86_64 ]] && killed+=(x32 i386)

# Nothing came back from the call: standard output holds only the number the
# probe announced, and no process, parent or child, went on to print more.
nothing_came_back() {
  [[ $(wc -l <"$scratch/out") -ne 1 ]] && fail "standard output: $(head -c 200 "$scratch/out")"
}
expect_refusal() {
  local number expected
  number=$(head -n 1 "$scratch/out")
  expected="velmar-serverreport: the sandbox refused system call $number"
  [[ $status -eq 1 ]] || fail "exit $status, expected 1; standard output: $(head -c 200 "$scratch/out")"
  [[ $(<"$scratch/err") == "$expected" ]] ||
    fail "standard error '$(head -c 300 "$scratch/err")', expected '$expected'"
  nothing_came_back
}
expect_kill() {
  [[ $status -eq 159 ]] || fail "exit $status, expected 159 (SIGSYS)"
  [[ -s $scratch/err ]] && fail "standard error: $(head -c 300 "$scratch/err")"
  nothing_came_back
}

for call in "${refused[@]}"; do
  run "$call"
  if [[ $status -eq 77 ]]; then
    skipped+=("$call: $(<"$scratch/err")")
    continue
  fi
  expect_refusal
done
for call in "${killed[@]}"; do
  run "$call"
  expect_kill
done
call=fork
run fork
if [[ $status -eq 159 ]]; then
  expect_kill
  fork_ending="killed with SIGSYS blocked"
else
  expect_refusal
  fork_ending=refused
fi
[[ -e $scratch/probe-created ]] && fail "the probe created a file"
call=write_inherited
[[ -s $scratch/inherited ]] && fail "descriptor 3 was written"

echo "$((${#refused[@]} - ${#skipped[@]})) calls refused, ${#killed[@]} killed, fork $fork_ending"
for skip in "${skipped[@]}"; do echo "$skip"; done
exit $failed
