#!/bin/bash
# A report that cannot be written must not pass for a report: the program
# says so once on standard error and exits 1.
#
# usage: write_error.sh DOCUMENTS_DIR BINARY
set -u
documents=$1 binary=$2

failed=0
check() {  # description, documents dir, expected stderr, stdout redirection target
  local err status
  # shellcheck disable=SC2086  # the emulator is a command with its options
  err=$(VELMAR_IPC_DIR=$2 ${REPORT_EMULATOR:-} "$binary" 2>&1 >"$4" </dev/null)
  status=$?
  if [[ $status -ne 1 ]]; then
    echo "$1: exit status $status, expected 1"
    failed=1
  fi
  if [[ $err != "$3" ]]; then
    echo "$1: standard error was '$err', expected '$3'"
    failed=1
  fi
}
full="velmar-serverreport: write error: No space left on device"
check "full disk" "$documents" "$full" /dev/full
# Two header lines fit in the stream's buffer: only the final flush can fail.
check "full disk, report smaller than the buffer" /nonexistent "$full" /dev/full
exit $failed
