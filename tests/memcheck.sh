#!/bin/bash
# Runs one case of run_case.sh with the report under valgrind, and fails
# where valgrind said anything but its notice that it does not know
# seccomp(2) (317 on x86-64, 277 on arm64): under valgrind the report cannot
# install its filter and runs unconfined, as wherever a filter cannot be had.
#
# The report gives up root before it ends, and a valgrind that reads debug
# information only when it needs it (3.24 does) reads it then, as nobody: so
# the report runs from a copy that anyone can read, with its library where
# its RUNPATH finds it, wherever the build tree lies (root's 0700 home).
#
# usage: memcheck.sh "VALGRIND [OPTIONS...]" RUN_CASE DOCUMENTS_DIR EXPECTED_PREFIX BINARY
set -u
valgrind=$1 run_case=$2 documents=$3 expected=$4 binary=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 0755 "$scratch"
copy=$scratch/copy
mkdir -p "$copy/serverreport" "$copy/util/src"
cp "$binary" "$copy/serverreport/"
cp -L "$(dirname "$binary")/../util/src/libvelmarutils.so.0" "$copy/util/src/"
REPORT_EMULATOR="$valgrind --log-file=$scratch/log" "$run_case" "$documents" "$expected" \
  "$copy/serverreport/$(basename "$binary")"
status=$?
unknown_seccomp='^--[0-9]+-- (WARNING: unhandled [a-z0-9]+-linux syscall: (317|277)|You may be able to write your own handler\.|Read the file README_MISSING_SYSCALL_OR_IOCTL\.|Nevertheless we consider this a bug\.  Please report|it at http://valgrind\.org/support/bug_reports\.html\.)$'
if grep -vE "$unknown_seccomp" "$scratch/log" >"$scratch/said"; then
  echo "valgrind said:"
  head -60 "$scratch/said"
  status=1
fi
exit $status
