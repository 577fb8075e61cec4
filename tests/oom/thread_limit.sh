#!/bin/bash
# A report thread that cannot be started ends the run as out of memory: never
# a report on a stack too small for what the documents may hold, never a
# silent death. The report needs a thread only under a stack limit below its
# own stack (4 MiB); the runs below have 1 MiB, and one with the default
# limit shows that the main thread then serves. A limit of one task for the
# user leaves the process no thread to start; root is exempt from that limit,
# so root runs the report as a user of its own (a uid that no account and no
# other test has, so that no task of another counts against the limit), from
# a copy of the binary, its library and the documents that the user can reach
# wherever the build tree lies (root's 0700 home, say).
#
# usage: thread_limit.sh BINARY LIBRARY DOCUMENTS_DIR EXPECTED_REPORT
# Exits 77 (skipped) where that user cannot reach the temporary directory.
set -u
binary=$1 library=$2 documents=$3 expected=$4

as_user=()
environment=(VELMAR_IPC_DIR="$documents")
# shellcheck source=limit_checks.sh
source "$(dirname "$0")/limit_checks.sh"
if [[ $(id -u) -eq 0 ]]; then
  user=$((40000 + RANDOM % 20000))
  as_user=(setpriv --reuid "$user" --regid "$user" --clear-groups)
  copy=$scratch/copy
  mkdir -p "$copy/lib"
  cp "$binary" "$copy/velmar-serverreport"
  cp -L "$library" "$copy/lib/libvelmarutils.so.0"
  cp -r "$documents" "$copy/documents"
  chmod -R a+rX "$scratch"
  binary=$copy/velmar-serverreport
  environment=(VELMAR_IPC_DIR="$copy/documents" LD_LIBRARY_PATH="$copy/lib")
  if ! "${as_user[@]}" test -x "$binary" -a -r "$copy/documents/settings.json"; then
    echo "skipped: user $user cannot reach $scratch"
    exit 77
  fi
fi

small_stack=(prlimit --stack=$((1 << 20)))

# A run's opener ends once its report has, but the kernel counts it against
# the user's tasks until it is reaped: the next run waits for it.
wait_for_openers() {
  local tries=0 pid running
  while ((tries++ < 100)); do
    running=""
    for pid in /proc/[0-9]*; do
      [[ $(readlink "$pid/exe" 2>/dev/null) == "$binary" ]] && running=1
    done
    [[ -z $running ]] && return
    sleep 0.05
  done
}

# The whole report, run with the given limits.
whole_report() {  # what the run is, limits...
  local what=$1
  shift
  wait_for_openers
  "${as_user[@]}" "$@" env "${environment[@]}" "$binary" \
    >"$scratch/out" 2>"$scratch/err" </dev/null
  local status=$?
  [[ $status -eq 0 && ! -s $scratch/err ]] || fail "$what: exit $status, $(head -c 300 "$scratch/err")"
  cmp -s "$expected" "$scratch/out" || fail "$what: the report differs from $expected"
}

# The same user without the task limit gets the whole report.
whole_report "without the task limit" "${small_stack[@]}"
# Under a stack limit of at least the report's own stack, no thread is needed.
whole_report "with two tasks and an 8 MiB stack limit" prlimit --nproc=2 --stack=$((8 << 20))

# Neither a thread nor the opener can be had: the report ends before it
# writes anything.
for case in "two tasks:2:${small_stack[*]}" "one task:1:prlimit --stack=$((8 << 20))"; do
  IFS=: read -r what tasks limits <<<"$case"
  wait_for_openers
  # shellcheck disable=SC2086  # the limits are a command with its options
  "${as_user[@]}" $limits prlimit --nproc="$tasks" env "${environment[@]}" "$binary" \
    >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
  [[ $status -eq 1 ]] || fail "with $what: exit $status, expected 1"
  expected_error='velmar-serverreport: out of memory'
  [[ $(<"$scratch/err") == "$expected_error" ]] ||
    fail "with $what, standard error was '$(head -c 300 "$scratch/err")', expected '$expected_error'"
  [[ -s $scratch/out ]] && fail "with $what, the report was written: $(head -c 100 "$scratch/out")"
done
exit $failed
