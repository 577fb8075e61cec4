#!/bin/bash
# A large data store on a host short of memory: under an address-space limit
# well below what the report needs, it must say "out of memory" and exit 1,
# never exit 0 as if the server had no data store.
#
# usage: address_space_limit.sh BINARY
set -u
binary=$1

# shellcheck source=limit_checks.sh
source "$(dirname "$0")/limit_checks.sh"
installation=$scratch/installation
mkdir "$installation"
echo '{"serverName": "big site"}' >"$installation/settings.json"
# About 40 MB of small records: parsed, they take several times that.
python3 - "$installation/data-store.json" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write('{"Orvanthe": {"analytics": {"uid": "u"}}, "records": [')
    f.write(",".join('{"id": %d, "name": "record %d", "tags": ["a", "b"]}' % (i, i)
                     for i in range(800000)))
    f.write("]}\n")
PY

# Unlimited, the installation gives the whole report with its data store: the
# limit alone decides what follows.
VELMAR_IPC_DIR=$installation "$binary" >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
[[ $status -eq 0 && ! -s $scratch/err ]] || fail "without a limit: exit $status, $(head -c 300 "$scratch/err")"
grep -qx -- '----- Data store -----' "$scratch/out" || fail "without a limit: no data store section"

# The report of this installation needs more than 700 MB of address space;
# without its data store it runs in a fraction of the limit.
limit_kb=$((160 * 1024))
limited() {  # documents dir
  (ulimit -v "$limit_kb" && exec env VELMAR_IPC_DIR="$1" "$binary") \
    >"$scratch/out" 2>"$scratch/err" </dev/null
}
mkdir "$scratch/small"
cp "$installation/settings.json" "$scratch/small/"
limited "$scratch/small"
status=$?
[[ $status -eq 0 && ! -s $scratch/err ]] || fail "a small installation under the limit: exit $status"

limited "$installation"
status=$?
[[ $status -eq 1 ]] || fail "under a ${limit_kb} kB limit: exit $status, expected 1"
expected=$'velmar-serverreport: out of memory'
[[ $(<"$scratch/err") == "$expected" ]] ||
  fail "under the limit, standard error was '$(head -c 300 "$scratch/err")', expected '$expected'"
grep -qx -- '----- Data store -----' "$scratch/out" && fail "under the limit a data store section was written"
exit $failed
