#!/bin/bash
# Checks the packages of a rebuild, built from a changelog whose first entry
# gives the release a rebuild's version (<release>+b1): each package carries
# that version, and what was built is still the release the source holds: the
# pkg-config file and the man page are those of the build of the release.
#
# usage: rebuild_packages.sh ARCH REBUILD_DIR VERSION RELEASE_DIR
set -euo pipefail
arch=$1 rebuild=$2 version=$3 release=$4
# shellcheck source=tests/package/package_names.sh
source "$(dirname "$0")/package_names.sh"

fail() {
  echo "rebuild_packages.sh: $*" >&2
  exit 1
}
deb() {  # directory, package name
  package_file "$1" "$2" "$arch" || fail "no package $2"
}

for name in "$program_package" "$library_package" "$dev_package"; do
  found_version=$(dpkg-deb -f "$(deb "$rebuild" "$name")" Version)
  [[ $found_version == "$version" ]] || fail "$name has version $found_version, not $version"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for name in "$program_package" "$dev_package"; do
  dpkg-deb -x "$(deb "$release" "$name")" "$scratch/release"
  dpkg-deb -x "$(deb "$rebuild" "$name")" "$scratch/rebuild"
done
for path in usr/lib/*/pkgconfig/velmarutils.pc usr/share/man/man1/velmar-serverreport.1.gz; do
  # shellcheck disable=SC2206 # the path is a pattern
  files=("$scratch"/release/$path "$scratch"/rebuild/$path)
  [[ ${#files[@]} -eq 2 && -f ${files[0]} && -f ${files[1]} ]] || fail "expected one $path in each build"
  cmp -s "${files[@]}" ||
    fail "$path of the rebuild differs from the release's:
$(diff <(zcat -f "${files[0]}") <(zcat -f "${files[1]}") | head -6)"
done
echo "rebuild_packages.sh: version $version built the release that $release holds"
