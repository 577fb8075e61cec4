#!/bin/bash
# A report that cannot be written must not pass for a report: the program
# says so once on standard error and exits 1.
#
# usage: write_error.sh DOCUMENTS_DIR BINARY
set -u
documents=$1 binary=$2

failed=0
# description, documents dir, expected stderr, stdout redirection target,
# then ulimit's options for the run, if any
check() {
  local err status
  # shellcheck disable=SC2086  # the emulator is a command with its options
  err=$( (if [[ $# -gt 4 ]]; then ulimit "${@:5}"; fi
          VELMAR_IPC_DIR=$2 exec ${REPORT_EMULATOR:-} "$binary") 2>&1 >"$4" </dev/null)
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
# Below the report's own stack (4 MiB) the report runs on a thread of its
# own, whose ending must reach the exit status as the main thread's does.
check "full disk, the report on its own thread" "$documents" "$full" /dev/full -s 256

# A file-size limit must not kill the report silently by SIGXFSZ. The sample's
# report is larger than the limit, so the report is cut by the limit itself.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
check "file-size limit" "$documents" "velmar-serverreport: write error: File too large" \
  "$scratch/out" -f 4
size=$(stat -c %s "$scratch/out")
if [[ $size -ne 4096 ]]; then
  echo "file-size limit: $size bytes written, expected the 4096 the limit allows"
  failed=1
fi
# Standard output closed by the caller: the report's socket to its opener
# must not take descriptor 1, or the report would be written into it.
# shellcheck disable=SC2086  # the emulator is a command with its options
err=$( (VELMAR_IPC_DIR=$documents exec ${REPORT_EMULATOR:-} "$binary") 2>&1 >&- </dev/null)
status=$?
closed="velmar-serverreport: write error: Bad file descriptor"
if [[ $status -ne 1 || $err != "$closed" ]]; then
  echo "standard output closed: exit status $status, standard error '$err', expected 1, '$closed'"
  failed=1
fi
exit $failed
