#!/bin/bash
# Runs one case of run_case.sh with the report under valgrind, and fails
# where valgrind said anything but its notice that it does not know
# seccomp(2) (317 on x86-64, 277 on arm64): under valgrind the report cannot
# install its filter and runs unconfined, as wherever a filter cannot be had.
#
# usage: memcheck.sh "VALGRIND [OPTIONS...]" RUN_CASE [RUN_CASE_ARGS...]
set -u
valgrind=$1 run_case=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
REPORT_EMULATOR="$valgrind --log-file=$scratch/log" "$run_case" "$@"
status=$?
unknown_seccomp='^--[0-9]+-- (WARNING: unhandled [a-z0-9]+-linux syscall: (317|277)|You may be able to write your own handler\.|Read the file README_MISSING_SYSCALL_OR_IOCTL\.|Nevertheless we consider this a bug\.  Please report|it at http://valgrind\.org/support/bug_reports\.html\.)$'
if grep -vE "$unknown_seccomp" "$scratch/log" >"$scratch/said"; then
  echo "valgrind said:"
  head -60 "$scratch/said"
  status=1
fi
exit $status
