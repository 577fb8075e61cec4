#!/bin/bash
# A report thread that cannot be started ends the run as out of memory: never
# a report on a stack too small for what the documents may hold, never a
# silent death. The report needs a thread only under a stack limit below its
# own stack (4 MiB); the runs below have 1 MiB, and one with the default
# limit shows that the main thread then serves. A limit of one task for the
# user leaves the process no thread to start; root is exempt from that limit,
# so root runs the report as nobody.
#
# usage: thread_limit.sh BINARY DOCUMENTS_DIR EXPECTED_REPORT
set -u
binary=$1 documents=$2 expected=$3

as_user=()
[[ $(id -u) -eq 0 ]] && as_user=(setpriv --reuid 65534 --regid 65534 --clear-groups)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=0
fail() {
  echo "$*"
  failed=1
}

small_stack=(prlimit --stack=$((1 << 20)))

# The whole report, run with the given limits.
whole_report() {  # what the run is, limits...
  local what=$1
  shift
  "${as_user[@]}" "$@" env VELMAR_IPC_DIR="$documents" "$binary" \
    >"$scratch/out" 2>"$scratch/err" </dev/null
  local status=$?
  [[ $status -eq 0 && ! -s $scratch/err ]] || fail "$what: exit $status, $(head -c 300 "$scratch/err")"
  cmp -s "$expected" "$scratch/out" || fail "$what: the report differs from $expected"
}

# The same user without the task limit gets the whole report.
whole_report "without the task limit" "${small_stack[@]}"
# Under a stack limit of at least the report's own stack, no thread is needed.
whole_report "with one task and an 8 MiB stack limit" prlimit --nproc=1 --stack=$((8 << 20))

"${as_user[@]}" "${small_stack[@]}" prlimit --nproc=1 env VELMAR_IPC_DIR="$documents" "$binary" \
  >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
[[ $status -eq 1 ]] || fail "with one task: exit $status, expected 1"
expected_error='velmar-serverreport: out of memory'
[[ $(<"$scratch/err") == "$expected_error" ]] ||
  fail "with one task, standard error was '$(head -c 300 "$scratch/err")', expected '$expected_error'"
[[ -s $scratch/out ]] && fail "with one task, the report was written: $(head -c 100 "$scratch/out")"
exit $failed
