#!/bin/bash
# Our library and -dev packages of two architectures installed side by side
# in a scratch dpkg database, as a multiarch host holds them: each is
# Multi-Arch: same, their shared files (the header, the documentation) are
# the same bytes, and neither one's Conflicts reaches the other.
#
# usage: coinstall.sh PACKAGE_DIR... (one per architecture)
# What the packages depend on is not in the database: --force-depends stands
# in for it, and leaves every other refusal of dpkg in force.
set -euo pipefail
# shellcheck source=tests/package/package_names.sh
source "$(dirname "$0")/package_names.sh"

scratch=$(mktemp -d)
trap 'rm -rf --one-file-system "$scratch"' EXIT
fail() {
  echo "coinstall.sh: $*" >&2
  exit 1
}

root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
dpkg_root=(dpkg --root="$root" --log=/dev/null --force-depends)

debs=() expected=()
for dir in "$@"; do
  for package in "$library_package" "$dev_package"; do
    found=("$dir/$package"_*.deb)
    [[ ${#found[@]} -eq 1 && -f ${found[0]} ]] || fail "expected one $package package in $dir"
    debs+=("${found[0]}")
    arch=$(dpkg-deb -f "${found[0]}" Architecture)
    expected+=("$package:$arch installed")
  done
  [[ $arch == "$(dpkg --print-architecture)" ]] || "${dpkg_root[@]}" --add-architecture "$arch"
done
[[ ${#debs[@]} -ge 4 ]] || fail "usage: coinstall.sh PACKAGE_DIR PACKAGE_DIR..."

# One after the other, so that each later one meets those already installed.
for deb in "${debs[@]}"; do
  "${dpkg_root[@]}" --install "$deb" >"$scratch/dpkg.log" 2>&1 ||
    fail "$(basename "$deb") does not install beside the others:
$(cat "$scratch/dpkg.log")"
done
actual=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Package}:${Architecture} ${db:Status-Status}\n' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ $actual == "$wanted" ]] || fail "the database holds:
$actual
expected:
$wanted"
echo "coinstall.sh: passed ($(paste -sd' ' <<<"${expected[*]// installed/}"))"
