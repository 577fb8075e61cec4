#!/bin/bash
# The filter through filter_check's interpreter. Under an emulator (the arm64
# stage, where qemu-user refuses seccomp) the report first runs under
# qemu's strace log on the sample, on every end-to-end and hostile installation,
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

# Into a log file of qemu's own rather than standard error: qemu writes a
# call and its result there each in one piece, where the report and its
# opener would cut into each other's lines on standard error.
record() {  # log name, documents dir, where standard output goes
  # shellcheck disable=SC2086  # the emulator is a command with its options
  VELMAR_IPC_DIR=$2 $REPORT_EMULATOR -d strace -D "$scratch/$1.log" "$binary" 2>/dev/null >"$3" \
    </dev/null
}
record sample "$sample" /dev/null
record no_documents /nonexistent /dev/null
record full_disk "$sample" /dev/full
# shellcheck disable=SC2086
VELMAR_IPC_DIR=$sample $REPORT_EMULATOR -d strace -D "$scratch/closed_pipe.log" "$binary" \
  2>/dev/null </dev/null | head -c 1 >/dev/null
# A table of cases is one installation per case: its directory's documents
# with the case's own configuration.json.
for dir in "$tests"/e2e/*; do
  [[ -d $dir ]] || continue
  if [[ -f $dir/cases ]]; then
    while read -r case _ configuration; do
      installation=$scratch/table-$case
      mkdir -p "$installation"
      find "$dir" -maxdepth 1 -type f -name '*.json' -exec cp -p {} "$installation/" \;
      printf '%s\n' "$configuration" >"$installation/configuration.json"
      record "e2e_$case" "$installation" /dev/null
    done < <(grep -v '^#' "$dir/cases")
  else
    record "e2e_$(basename "$dir")" "$dir" /dev/null
  fi
done
for dir in "$tests"/hostile/cases/*; do
  [[ -d $dir ]] && record "hostile_$(basename "$dir")" "$dir" /dev/null
done
# shellcheck disable=SC2086
$REPORT_EMULATOR "$check" "$scratch"/*.log
