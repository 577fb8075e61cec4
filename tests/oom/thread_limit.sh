#!/bin/bash
# A report thread that cannot be started ends the run as out of memory: never
# a report on a stack too small for what the documents may hold, never a
# silent death. A limit of one task for the user leaves the process no thread
# to start; root is exempt from that limit, so root runs the report as nobody,
# from a copy of the binary, its library and the documents that nobody can
# reach wherever the build tree lies (root's 0700 home, say).
#
# usage: thread_limit.sh BINARY LIBRARY DOCUMENTS_DIR EXPECTED_REPORT
# Exits 77 (skipped) where nobody cannot reach the temporary directory.
set -u
binary=$1 library=$2 documents=$3 expected=$4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

as_user=()
environment=(VELMAR_IPC_DIR="$documents")
if [[ $(id -u) -eq 0 ]]; then
  as_user=(setpriv --reuid 65534 --regid 65534 --clear-groups)
  copy=$scratch/copy
  mkdir -p "$copy/lib"
  cp "$binary" "$copy/velmar-serverreport"
  cp -L "$library" "$copy/lib/libvelmarutils.so.0"
  cp -r "$documents" "$copy/documents"
  chmod -R a+rX "$scratch"
  binary=$copy/velmar-serverreport
  environment=(VELMAR_IPC_DIR="$copy/documents" LD_LIBRARY_PATH="$copy/lib")
  if ! "${as_user[@]}" test -x "$binary" -a -r "$copy/documents/settings.json"; then
    echo "skipped: nobody cannot reach $scratch"
    exit 77
  fi
fi

failed=0
fail() {
  echo "$*"
  failed=1
}

# The same user without the limit gets the whole report.
"${as_user[@]}" env "${environment[@]}" "$binary" >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
[[ $status -eq 0 && ! -s $scratch/err ]] || fail "without the limit: exit $status, $(head -c 300 "$scratch/err")"
cmp -s "$expected" "$scratch/out" || fail "without the limit the report differs from $expected"

"${as_user[@]}" prlimit --nproc=1 env "${environment[@]}" "$binary" \
  >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
[[ $status -eq 1 ]] || fail "with one task: exit $status, expected 1"
expected_error='velmar-serverreport: out of memory'
[[ $(<"$scratch/err") == "$expected_error" ]] ||
  fail "with one task, standard error was '$(head -c 300 "$scratch/err")', expected '$expected_error'"
[[ -s $scratch/out ]] && fail "with one task, the report was written: $(head -c 100 "$scratch/out")"
exit $failed
