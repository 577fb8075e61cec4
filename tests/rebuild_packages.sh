#!/bin/bash
# Checks the packages of a rebuild, built from a changelog whose first entry
# gives the release a rebuild's version (<release>+b1): each package carries
# that version, the development package asks for the library of exactly that
# version, and what was built is still the release the source holds: the
# pkg-config file and the man page are those of the build of the release.
#
# usage: rebuild_packages.sh ARCH REBUILD_DIR VERSION RELEASE_DIR
set -euo pipefail
arch=$1 rebuild=$2 version=$3 release=$4
# shellcheck source=tests/package_names.sh
source "$(dirname "$0")/package_names.sh"

fail() {
  echo "rebuild_packages.sh: $*" >&2
  exit 1
}
deb() {  # directory, package name
  local found=("$1/$2"_*_"$arch".deb)
  [[ ${#found[@]} -eq 1 && -f ${found[0]} ]] || fail "expected one $2 package in $1"
  echo "${found[0]}"
}

for name in "$program_package" "$library_package" "$dev_package"; do
  found=$(dpkg-deb -f "$(deb "$rebuild" "$name")" Version)
  [[ $found == "$version" ]] || fail "$name has version $found, not $version"
done
depends=$(dpkg-deb -f "$(deb "$rebuild" "$dev_package")" Depends)
grep -qE "(^|, )$library_package \(= ${version//+/\\+}\)(, |$)" <<<"$depends" ||
  fail "$dev_package does not depend on $library_package (= $version): $depends"

# One file of a package, by a path that may hold shell patterns.
member() {  # package file, path
  local scratch
  scratch=$(mktemp -d)
  dpkg-deb -x "$1" "$scratch"
  local found=("$scratch"/$2)
  [[ -f ${found[0]} ]] || { rm -rf "$scratch"; fail "$(basename "$1") holds no $2"; }
  cat "${found[0]}"
  rm -rf "$scratch"
}
for pair in "$dev_package usr/lib/*/pkgconfig/velmarutils.pc" \
  "$program_package usr/share/man/man1/velmar-serverreport.1.gz"; do
  name=${pair%% *} path=${pair#* }
  cmp -s <(member "$(deb "$release" "$name")" "$path") <(member "$(deb "$rebuild" "$name")" "$path") ||
    fail "$path of the rebuild differs from the release's: $(member "$(deb "$rebuild" "$name")" "$path" | zcat -f | head -3)"
done
echo "rebuild_packages.sh: version $version built the release that $release holds"
