#!/bin/bash
# The filter through filter_check's interpreter. Under an emulator (the arm64
# stage, where qemu-user refuses seccomp) the report first runs under
# qemu -strace on the sample, on every end-to-end and hostile installation,
# with no documents, into a full disk and into a pipe closed early, and
# every call it made once it had tried to install its filter is checked too.
# Natively the kernel checks those calls itself: every test runs confined.
#
# usage: recorded_calls.sh FILTER_CHECK BINARY SAMPLE_DIR TESTS_DIR
set -u
check=$1 binary=$2 sample=$3 tests=$4
if [[ -z ${REPORT_EMULATOR:-} ]]; then
  exec "$check"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

record() {  # log name, documents dir, where standard output goes
  # shellcheck disable=SC2086  # the emulator is a command with its options
  VELMAR_IPC_DIR=$2 $REPORT_EMULATOR -strace "$binary" 2>"$scratch/$1.log" >"$3" </dev/null
}
record sample "$sample" /dev/null
record no_documents /nonexistent /dev/null
record full_disk "$sample" /dev/full
# shellcheck disable=SC2086
VELMAR_IPC_DIR=$sample $REPORT_EMULATOR -strace "$binary" 2>"$scratch/closed_pipe.log" </dev/null |
  head -c 1 >/dev/null
for dir in "$tests"/e2e/*; do
  [[ -d $dir ]] && record "e2e_$(basename "$dir")" "$dir" /dev/null
done
for dir in "$tests"/hostile/cases/*; do
  [[ -d $dir ]] && record "hostile_$(basename "$dir")" "$dir" /dev/null
done
# shellcheck disable=SC2086
$REPORT_EMULATOR "$check" "$scratch"/*.log
