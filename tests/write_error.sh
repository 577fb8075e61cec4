#!/bin/bash
# A report that cannot be written must not pass for a report: the program
# says so once on standard error and exits 1.
#
# usage: write_error.sh DOCUMENTS_DIR BINARY
set -u
documents=$1 binary=$2

failed=0
check() {  # description, expected stderr, stdout redirection target
  local err status
  # shellcheck disable=SC2086  # the emulator is a command with its options
  err=$(VELMAR_IPC_DIR=$documents ${REPORT_EMULATOR:-} "$binary" 2>&1 >"$3" </dev/null)
  status=$?
  if [[ $status -ne 1 ]]; then
    echo "$1: exit status $status, expected 1"
    failed=1
  fi
  if [[ $err != "$2" ]]; then
    echo "$1: standard error was '$err', expected '$2'"
    failed=1
  fi
}
check "full disk" "velmar-serverreport: write error: No space left on device" /dev/full
exit $failed
