#!/bin/bash
# The package's own tests (debian/tests) run by autopkgtest on the built
# packages, with a copy of the base root as its testbed (its chroot
# isolation), never on this machine's own system. Every test must pass.
#
# usage: autopkgtest.sh BASE_ROOT PACKAGE_DIR BUILT_TREE
# BUILT_TREE is the tree the packages were built in: autopkgtest takes the
# tests from it and installs the given packages rather than building.
set -euo pipefail
# shellcheck source=tests/package/package_names.sh
source "$(dirname "$0")/package_names.sh"
base=$1 packages=$2 tree=$3
# shellcheck source=tests/package/scratch_root.sh
source "$(dirname "$0")/scratch_root.sh"

arch=$(dpkg --print-architecture)
make_scratch "$base" autopkgtest
root=$scratch/root
fail() {
  echo "autopkgtest.sh: $*" >&2
  exit 1
}

list=$(our_package_files "$packages" "$arch") || fail "not every package of ours is in $packages"
# The collection's package too, which a test of its own runs.
list+=$'\n'$(package_file "$packages" "$controller_package" all) || fail "no $controller_package in $packages"
mapfile -t debs < <(xargs -d "\n" realpath <<<"$list")
[[ -f $tree/debian/files ]] || fail "$tree is not a built tree (no debian/files)"

copy_root "$base" "$root"
# The tests' own commands run in the chroot, under a private mount and PID
# namespace whose /proc is mounted there (the library needs it) and which
# ends whatever they leave behind with autopkgtest.
status=0
unshare --mount --propagation private --pid --fork --kill-child --mount-proc="$root/proc" \
  autopkgtest --output-dir="$scratch/out" "${debs[@]}" "$(realpath "$tree")/" \
  -- chroot "$(realpath "$root")" >"$scratch/log" 2>&1 </dev/null || status=$?
summary=$(cat "$scratch/out/summary" 2>/dev/null || true)
# Each test of debian/tests/control must have passed, not only been run.
passed=1
for test in $(sed -n 's/^Tests: *//p' "$tree/debian/tests/control" | tr -d ,); do
  grep -qE "^$test +PASS\$" <<<"$summary" || passed=0
done
if [[ $status -ne 0 || $passed -eq 0 ]]; then
  tail -60 "$scratch/log"
  fail "autopkgtest exited with $status; summary:
$summary"
fi
echo "autopkgtest.sh: passed ($(awk '{ print $1, $2 }' <<<"$summary" | paste -sd, | sed 's/,/, /g'))"
