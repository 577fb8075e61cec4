#!/bin/bash
# A parser taken over inside a fetch (the preloaded stand-in) must get
# nothing out: neither a file root alone may read, also after it asks for
# root's file-system identity, nor another process's environment, nor a
# line into a descriptor the caller left open, nor a refused call that
# passes unseen under a SIGSYS handler of its own. Every case first shows
# that the stand-in acted (its "parser taken over" on standard output).
#
# usage: taken_over_parser.sh STAND_IN BINARY DOCUMENTS_DIR
# Exits 77 (skipped) under an emulator, which the stand-in is not preloaded
# into, and where the report cannot be confined; as anyone but root, the
# cases that need root's files and processes are left out and named.
set -u
stand_in=$1 binary=$2 documents=$3
if [[ -n ${REPORT_EMULATOR:-} ]]; then
  echo "skipped: the stand-in is preloaded into the report, not into an emulator"
  exit 77
fi
scratch=$(mktemp -d)
secret_holder=
cleanup() {
  [[ -n $secret_holder ]] && kill "$secret_holder" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
# The loader splits LD_PRELOAD at blanks, so the stand-in is named from the
# working directory.
cp "$stand_in" "$scratch/taken_over_parser.so"
cd "$scratch" || exit 1

root_secret=SECRET-OF-ROOT-4f1c
printf '%s\n' "$root_secret" >"$scratch/root-only"
chmod 600 "$scratch/root-only"
environ_secret=TOKEN-IN-ENVIRONMENT-9a2e
env SECRET_TOKEN="$environ_secret" sleep 60 &
secret_holder=$!

failed=0 left_out=()
refusal='^velmar-serverreport: the sandbox refused system call [0-9]+$'
# case, TAKEOVER, secret that must not show, whether a refusal must end it
# ("always", or "native" where a sanitizer build's read-only opens fail on
# the report's identity instead)
check() {
  local name=$1 takeover=$2 secret=$3 refused=$4
  : >"$scratch/inherited"
  env LD_PRELOAD=./taken_over_parser.so TAKEOVER="$takeover" VELMAR_IPC_DIR="$documents" \
    ASAN_OPTIONS=verify_asan_link_order=0 "$binary" \
    >"$scratch/out" 2>"$scratch/err" </dev/null 3>>"$scratch/inherited"
  local status=$?
  grep -q '^parser taken over$' "$scratch/out" || { echo "$name: the stand-in never acted"; failed=1; }
  if [[ -n $secret ]] && grep -qF "$secret" "$scratch/out" "$scratch/err"; then
    echo "$name: the secret reached the report"
    failed=1
  fi
  [[ -s $scratch/inherited ]] && { echo "$name: the inherited descriptor was written"; failed=1; }
  grep -q '^the refused call came back$' "$scratch/out" &&
    { echo "$name: a refused call came back"; failed=1; }
  if [[ $refused == always || -z ${VELMAR_SANITIZER_BUILD:-} ]]; then
    [[ $status -eq 1 ]] && grep -Eq "$refusal" "$scratch/err" && [[ $(wc -l <"$scratch/err") -eq 1 ]] ||
      { echo "$name: exit $status, standard error '$(head -c 300 "$scratch/err")', expected the refusal"; failed=1; }
  fi
}

if [[ $(id -u) -eq 0 ]]; then
  check "root's own file" "read:$scratch/root-only" "$root_secret" native
  check "root's file after setfsuid(0)" "read_as_root:$scratch/root-only" "$root_secret" always
  check "another process's environment" "read:/proc/$secret_holder/environ" "$environ_secret" native
else
  left_out+=("root's own file, after setfsuid(0) too, and another process's environment: not root")
fi
# The sanitizers' runtime learns whether memory can be read by writing it
# into a pipe it makes there and then: such a build writes anywhere.
if [[ -z ${VELMAR_SANITIZER_BUILD:-} ]]; then
  check "an inherited descriptor" "write:3" "" always
else
  left_out+=("an inherited descriptor: the sanitizers' runtime writes to descriptors of its own")
fi
check "a SIGSYS handler of its own" own_sigsys "" always

for reason in "${left_out[@]}"; do echo "left out: $reason"; done
exit $failed
