#!/bin/bash
# Our three packages installed at a previous version, upgraded by apt to the
# built one and purged, in a throwaway root: afterwards the root holds
# exactly the files it held before, with the same type, mode, owner and
# bytes. Debian's packages that ours depend on are installed first and stay,
# so that only what ours did is compared.
#
# The previous version is the built packages repacked under a lower version
# (previous_packages in scratch_root.sh): what an upgrade from one release to
# the next does to the packaging, with files of the same layout.
#
# usage: install_upgrade_purge.sh BASE_ROOT PACKAGE_DIR
set -euo pipefail
# shellcheck source=tests/package/package_names.sh
source "$(dirname "$0")/package_names.sh"
base=$1 packages=$2
# shellcheck source=tests/package/scratch_root.sh
source "$(dirname "$0")/scratch_root.sh"

arch=$(dpkg --print-architecture)
names=("$program_package" "$library_package" "$dev_package")

make_scratch "$base" install-upgrade-purge
root=$scratch/root
fail() {
  echo "install_upgrade_purge.sh: $*" >&2
  exit 1
}

list=$(our_package_files "$packages" "$arch") || fail "not every package of ours is in $packages"
mapfile -t current <<<"$list"
version=$(dpkg-deb -f "${current[0]}" Version)
previous=$(previous_packages "$scratch/previous" "${current[@]}") ||
  fail "the packages could not be repacked at a previous version"

copy_root "$base" "$root"
add_repository "$root" "${current[@]}" "$scratch"/previous/*.deb

apt_logged() {  # step, apt-get arguments...
  local step=$1
  shift
  apt_in_root "$root" "$@" >"$scratch/apt.log" 2>&1 </dev/null ||
    fail "$step: apt-get $* failed:
$(tail -20 "$scratch/apt.log")"
}
expect_states() {  # step, expected state of each of our packages
  local name state
  for name in "${names[@]}"; do
    state=$(package_state "$root" "$name")
    [[ $state == "$2" ]] || fail "$1: $name is '${state:-not installed}', expected '${2:-not installed}'"
  done
}

# What ours depend on from Debian's archive, first alternatives.
dependencies=$(for deb in "${current[@]}"; do dpkg-deb -f "$deb" Depends; done |
  tr ',' '\n' | sed -e 's/|.*//' -e 's/(.*)//' -e 's/ //g' | sort -u |
  grep -vxE "$program_package|$library_package|$dev_package|libvelmarutils0|")
mapfile -t dependencies <<<"$dependencies"
apt_logged dependencies install "${dependencies[@]}"

# The root's entries (type, mode, owner, path, a link's target) in
# NAME.list and its regular files' sums in NAME.sums. dpkg's and apt's own
# records, the logs and the repository change with every step and are not
# what a package leaves.
snapshot() {  # name
  local pruned=(\( -path ./proc -o -path ./sys -o -path ./dev -o -path ./run -o -path ./tmp
    -o -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/cache -o -path ./var/log
    -o -path ./srv \) -prune -o)
  (cd "$root" && find . -xdev "${pruned[@]}" -printf '%y %m %u:%g %p %l\n' | sort) >"$1.list"
  (cd "$root" && find . -xdev "${pruned[@]}" -type f -print0 | sort -z | xargs -0 md5sum) >"$1.sums"
}
snapshot "$scratch/before"

pinned=()
for name in "${names[@]}"; do pinned+=("$name=$previous"); done
apt_logged "install $previous" install "${pinned[@]}"
expect_states "install $previous" "installed $previous"
apt_logged "upgrade to $version" upgrade
expect_states "upgrade to $version" "installed $version"
apt_logged purge purge "${names[@]}"
expect_states purge ""

snapshot "$scratch/after"
for kind in list sums; do
  cmp -s "$scratch/before.$kind" "$scratch/after.$kind" ||
    fail "install, upgrade and purge left the root changed:
$(diff "$scratch/before.$kind" "$scratch/after.$kind" | head -40)"
done
echo "install_upgrade_purge.sh: passed ($previous installed, upgraded to $version, purged;" \
  "$(wc -l <"$scratch/before.list") entries as before)"
