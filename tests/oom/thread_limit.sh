#!/bin/bash
# A report thread that cannot be started ends the run as out of memory: never
# a report on a stack too small for what the documents may hold, never a
# silent death. The report needs a thread only under a stack limit below its
# own stack (4 MiB); the runs below have 1 MiB, and one with the default
# limit shows that the main thread then serves. A limit of one task for the
# user leaves the process no thread to start; root is exempt from that limit,
# so root runs the report as nobody, from a copy of the binary, its library
# and the documents that nobody can reach wherever the build tree lies
# (root's 0700 home, say).
#
# usage: thread_limit.sh BINARY LIBRARY DOCUMENTS_DIR EXPECTED_REPORT
# Exits 77 (skipped) where nobody cannot reach the temporary directory.
set -u
binary=$1 library=$2 documents=$3 expected=$4

as_user=()
environment=(VELMAR_IPC_DIR="$documents")
# shellcheck source=limit_checks.sh
source "$(dirname "$0")/limit_checks.sh"
if [[ $(id -u) -eq 0 ]]; then
  as_user=(setpriv --reuid 65534 --regid 65534 --clear-groups)
  copy=$scratch/copy
  mkdir -p "$copy/lib"
  cp "$binary" "$copy/velmar-serverreport"
  cp -L "$library" "$copy/lib/libvelmarutils.so.0"
  cp -r "$documents" "$copy/documents"
  chmod -R a+rX "$scratch"
  binary=$copy/velmar-serverreport
  environment=(VELMAR_IPC_DIR="$copy/documents" LD_LIBRARY_PATH="$copy/lib")
  if ! "${as_user[@]}" test -x "$binary" -a -r "$copy/documents/settings.json"; then
    echo "skipped: nobody cannot reach $scratch"
    exit 77
  fi
fi

small_stack=(prlimit --stack=$((1 << 20)))

# The whole report, run with the given limits.
whole_report() {  # what the run is, limits...
  local what=$1
  shift
  "${as_user[@]}" "$@" env "${environment[@]}" "$binary" \
    >"$scratch/out" 2>"$scratch/err" </dev/null
  local status=$?
  [[ $status -eq 0 && ! -s $scratch/err ]] || fail "$what: exit $status, $(head -c 300 "$scratch/err")"
  cmp -s "$expected" "$scratch/out" || fail "$what: the report differs from $expected"
}

# The same user without the task limit gets the whole report.
whole_report "without the task limit" "${small_stack[@]}"
# Under a stack limit of at least the report's own stack, no thread is needed.
whole_report "with one task and an 8 MiB stack limit" prlimit --nproc=1 --stack=$((8 << 20))

"${as_user[@]}" "${small_stack[@]}" prlimit --nproc=1 env "${environment[@]}" "$binary" \
  >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
[[ $status -eq 1 ]] || fail "with one task: exit $status, expected 1"
expected_error='velmar-serverreport: out of memory'
[[ $(<"$scratch/err") == "$expected_error" ]] ||
  fail "with one task, standard error was '$(head -c 300 "$scratch/err")', expected '$expected_error'"
[[ -s $scratch/out ]] && fail "with one task, the report was written: $(head -c 100 "$scratch/out")"
exit $failed
