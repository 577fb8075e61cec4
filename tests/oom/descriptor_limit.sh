#!/bin/bash
# Running out of descriptors is no missing document. Under `ulimit -n` from
# the smallest value at which the report starts at all (the dynamic loader
# needs one descriptor beyond the standard three) upwards, each run gives
# either the whole sample report with exit 0, or exit 1 with the one line
# "velmar-serverreport: Too many open files": never a report with a document
# missing. The smallest limit that starts must give the line, a limit of 16
# the whole report.
#
# usage: descriptor_limit.sh BINARY INSTALLATION SAMPLE_REPORT
set -u
binary=$1 installation=$2 sample=$3

# shellcheck source=limit_checks.sh
source "$(dirname "$0")/limit_checks.sh"
started=""
for limit in 3 4 5 6 7 8 16; do
  # The standard three only: whatever the test runner holds open stays out.
  (
    for fd in {3..20}; do eval "exec $fd>&-"; done
    ulimit -n "$limit" && VELMAR_IPC_DIR=$installation exec "$binary"
  ) >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
  error=$(<"$scratch/err")
  if [[ $status -eq 127 && $error == *"error while loading shared libraries"* && -z $started ]]; then
    echo "ulimit -n $limit: the report does not start"
    continue
  fi
  if [[ -z $started ]]; then
    started=$limit
    [[ $status -eq 1 && $error == "velmar-serverreport: Too many open files" ]] ||
      fail "ulimit -n $limit, the smallest that starts: exit $status, '$error', expected the line"
  fi
  if [[ $status -eq 0 ]]; then
    [[ -z $error ]] || fail "ulimit -n $limit: exit 0 with '$error' on standard error"
    if cmp -s "$sample" "$scratch/out"; then
      echo "ulimit -n $limit: the whole report"
    else
      fail "ulimit -n $limit: exit 0 and not the whole report"
    fi
  elif [[ $status -eq 1 && $error == "velmar-serverreport: Too many open files" ]]; then
    echo "ulimit -n $limit: $error"
  else
    fail "ulimit -n $limit: exit $status, '$error'"
  fi
  [[ $limit -eq 16 && $status -ne 0 ]] && fail "ulimit -n 16: no whole report"
done
[[ -n $started ]] || fail "the report never started"
exit $failed
