#!/bin/bash
# A report thread that cannot be started ends the run as out of memory: never
# a report on a stack too small for what the documents may hold, never a
# silent death. A limit of one task for the user leaves the process no thread
# to start; root is exempt from that limit, so root runs the report as nobody.
#
# usage: thread_limit.sh BINARY DOCUMENTS_DIR EXPECTED_REPORT
set -u
binary=$1 documents=$2 expected=$3

as_user=()
[[ $(id -u) -eq 0 ]] && as_user=(setpriv --reuid 65534 --regid 65534 --clear-groups)
# shellcheck source=limit_checks.sh
source "$(dirname "$0")/limit_checks.sh"

# The same user without the limit gets the whole report.
"${as_user[@]}" env VELMAR_IPC_DIR="$documents" "$binary" >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
[[ $status -eq 0 && ! -s $scratch/err ]] || fail "without the limit: exit $status, $(head -c 300 "$scratch/err")"
cmp -s "$expected" "$scratch/out" || fail "without the limit the report differs from $expected"

"${as_user[@]}" prlimit --nproc=1 env VELMAR_IPC_DIR="$documents" "$binary" \
  >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
[[ $status -eq 1 ]] || fail "with one task: exit $status, expected 1"
expected_error='velmar-serverreport: out of memory'
[[ $(<"$scratch/err") == "$expected_error" ]] ||
  fail "with one task, standard error was '$(head -c 300 "$scratch/err")', expected '$expected_error'"
[[ -s $scratch/out ]] && fail "with one task, the report was written: $(head -c 100 "$scratch/out")"
exit $failed
