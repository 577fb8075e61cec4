#!/bin/bash
# An opener lost at its first, second or fourth request (it ends, as one
# killed or out of memory would, or its filter kills it for a call off its
# list) ends the report with exit status 1 and the one line, never with a
# document passed off as missing: the report on standard output stops short
# of the whole one.
#
# usage: lost_opener.sh SHIM BINARY DOCUMENTS_DIR EXPECTED_REPORT
# Exits 77 (skipped) under an emulator, which the shim is not preloaded into.
set -u
shim=$1 binary=$2 documents=$3 expected=$4
if [[ -n ${REPORT_EMULATOR:-} ]]; then
  echo "skipped: the shim is preloaded into the report, not into an emulator"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$shim" "$scratch/opener_loss.so"
cd "$scratch" || exit 1

failed=0
line='velmar-serverreport: the document opener is gone'
for case in exit:1 exit:2 exit:4 refused:1 refused:4; do
  IFS=: read -r loss at <<<"$case"
  env LD_PRELOAD=./opener_loss.so OPENER_LOSS="$loss" OPENER_LOSS_AT="$at" \
    VELMAR_IPC_DIR="$documents" ASAN_OPTIONS=verify_asan_link_order=0 "$binary" \
    >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
  [[ $status -eq 1 && $(<"$scratch/err") == "$line" ]] ||
    { echo "$case: exit $status, standard error '$(head -c 300 "$scratch/err")'"; failed=1; }
  [[ $(wc -c <"$scratch/out") -lt $(wc -c <"$expected") ]] ||
    { echo "$case: the report is as long as the whole one"; failed=1; }
done
exit $failed
