#!/bin/bash
# Runs the report on one installation and compares all it does with what is
# expected: standard output byte for byte, an empty standard error, exit
# status 0, and, with the test double, the sequence of library calls.
#
# usage: run_case.sh DOCUMENTS_DIR EXPECTED_PREFIX BINARY [DOUBLE_LIB_DIR]
#   EXPECTED_PREFIX.out    the report
#   EXPECTED_PREFIX.calls  the library calls (with the double only)
#   DOCUMENTS_DIR/args     words passed on the command line, if present
#   DOCUMENTS_DIR/stdin    what standard input holds, through a pipe, if
#                          present (the report must not read it)
# $REPORT_EMULATOR, when set, runs the binary (a cross build under qemu).
# $VELMAR_UPDATE_EXPECTED, set by scripts/update-expected, turns the
# comparison into a rewrite of the expected files (see update_expected).
set -u
documents=$1 expected=$2 binary=$3 double_dir=${4:-}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

args=()
[[ -f $documents/args ]] && read -ra args <"$documents/args"
environment=(VELMAR_IPC_DIR="$documents")
if [[ -n $double_dir ]]; then
  environment+=(LD_LIBRARY_PATH="$double_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
                VELMAR_CALL_LOG="$scratch/calls")
  : >"$scratch/calls"
fi

# A golden written from another library than the case's would pass from then
# on and be wrong: the library that loads is checked before any is written.
if [[ -n ${VELMAR_UPDATE_EXPECTED:-} ]]; then
  wanted=$(realpath -e "${double_dir:-${VELMAR_UPDATE_LIBRARY:?}}${double_dir:+/libvelmarutils.so.0}")
  loaded=$(env "${environment[@]}" LD_TRACE_LOADED_OBJECTS=1 "$binary" |
    sed -n 's/^[[:space:]]*libvelmarutils\.so\.0 => \(.*\) (0x[0-9a-f]*)$/\1/p')
  if [[ -z $loaded || $(realpath -e "$loaded") != "$wanted" ]]; then
    echo "the report loads '${loaded:-no libvelmarutils.so.0}', not $wanted: nothing written"
    exit 1
  fi
fi

# A here-string this small is a pipe already filled when the report starts
# (bash 5.1 and later), not a file that would pass for a regular one.
input=""
[[ -f $documents/stdin ]] && input=$(<"$documents/stdin")
# shellcheck disable=SC2086  # the emulator is a command with its options
env "${environment[@]}" ${REPORT_EMULATOR:-} "$binary" "${args[@]}" \
  >"$scratch/out" 2>"$scratch/err" <<<"$input"
status=$?

# The run's bytes become the expected file. Each file's first bytes are kept
# in the ledger for the diff at the end; a file that two cases share must get
# the same bytes from both.
update_expected() {  # expected file, what the run gave
  local entry
  entry=$VELMAR_UPDATE_EXPECTED/$(printf '%s' "$1" | sha256sum | cut -c1-64)
  if [[ -f $entry.after ]]; then
    cmp -s "$entry.after" "$2" && return 0
    echo "$1 is another case's expected file too, and that case printed other bytes"
    return 1
  fi
  [[ ! -f $1 ]] || cp "$1" "$entry.before"
  printf '%s\n' "$1" >"$entry.path"
  cp "$2" "$entry.after"
  cp "$2" "$1"
}

failed=0
show_difference() {
  diff -u --label expected --label actual <(cat -A "$1") <(cat -A "$2") | head -60
}
if [[ $status -ne 0 ]]; then
  echo "exit status $status, expected 0"
  failed=1
fi
if [[ -s $scratch/err ]]; then
  echo "standard error is not empty:"
  head -40 "$scratch/err"
  failed=1
fi
if [[ -n ${VELMAR_UPDATE_EXPECTED:-} ]]; then
  # A run that failed is no report to expect.
  if [[ $failed -eq 0 ]]; then
    update_expected "$expected.out" "$scratch/out" || failed=1
    [[ -z $double_dir ]] || update_expected "$expected.calls" "$scratch/calls" || failed=1
  fi
  exit $failed
fi
if ! cmp -s "$expected.out" "$scratch/out"; then
  echo "standard output differs from $expected.out (cat -A view):"
  show_difference "$expected.out" "$scratch/out"
  failed=1
fi
if [[ -n $double_dir ]] && ! cmp -s "$expected.calls" "$scratch/calls"; then
  echo "library calls differ from $expected.calls:"
  show_difference "$expected.calls" "$scratch/calls"
  failed=1
fi
exit $failed
