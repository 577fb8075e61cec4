#!/usr/bin/env bash
# The collection's playbook as an operator runs it: ansible-playbook on a
# controller that has only the collection's package installed, over real ssh
# to sshd hosts, each in a throwaway root of its own with a private mount and
# PID namespace, all of them inside one private network namespace whose only
# network is its loopback.
#
# Builds the packages (without their tests, which the native stage runs),
# makes a host root (sshd, sudo, Python 3, our program and library) and a
# controller root (the collection's package and what it depends on) with
# mmdebstrap, copies the host root for three sshd hosts, then runs
# fleet_run.sh in the network namespace. The hosts:
#
#   A (port 2201)  key-only login as velmar, sudo without a password; the
#                  sample installation and one of about 50 MB, each in a 0700
#                  directory of root's, a report that hangs
#   B (port 2202)  velmar's sudo asks for a password (given in a vars file);
#                  guest may log in but has no sudo; every command of stuck's
#                  hangs
#   C (port 2203)  no Python
#   port 2204      accepts TCP connections and never answers
#   D (port 2205)  as A, in a root of another Debian release with that
#                  release's packages of ours, where they are given: the
#                  controller of one release gathers from hosts of both
#
# usage: fleet_test.sh SOURCE_DIR WORK_DIR [SUITE PACKAGE_DIR]
#   SUITE, PACKAGE_DIR  the other release (bookworm, trixie) and a directory
#                       holding our packages built on it
# Exits 77, the stage's skip, with its reason where it cannot run: not root,
# or no namespaces.
set -euo pipefail
source_dir=$(realpath "$1")
work=$(realpath -m "$2")
other_suite=${3:-}
other_packages=${4:+$(realpath "$4")}
here=$source_dir/tests/ansible

skip() {
  echo "fleet_test.sh: skipped: $*"
  exit 77
}
[[ $(id -u) -eq 0 ]] || skip "needs root for its throwaway roots, namespaces and sshd"
unshare --net --mount --pid --fork true 2>/dev/null ||
  skip "cannot make network, mount and PID namespaces here"

# shellcheck source=tests/package/scratch_root.sh
source "$source_dir/tests/package/scratch_root.sh"
# shellcheck source=tests/package/package_names.sh
source "$source_dir/tests/package/package_names.sh"

remove_root "$work"
mkdir -p "$work"
# Whatever is left running when this script ends is ended with it; the roots
# and the large installation go, the logs and outputs stay.
background=()
remove_roots() {
  local root
  for root in host controller a b c d packages; do
    remove_root "$work/$root"
  done
  rm -rf "$work/big" "$work/hefty.expected"
}
trap 'kill "${background[@]}" 2>/dev/null || true; wait; remove_roots' EXIT

echo "fleet_test.sh: building the packages"
(cd "$source_dir" && copy_tree "$work/packages/src")
if ! (cd "$work/packages/src" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" \
      dpkg-buildpackage --no-sign -b) >"$work/packages/build.log" 2>&1 </dev/null; then
  tail -40 "$work/packages/build.log"
  exit 1
fi
arch=$(dpkg --print-architecture)
program=$(package_file "$work/packages" "$program_package" "$arch")
library=$(package_file "$work/packages" "$library_package" "$arch")
controller_deb=$(package_file "$work/packages" "$controller_package" all)

# What our packages depend on, from Debian's archive, as apt would bring it
# (mmdebstrap cannot install a .deb file of its own in this root); ours go in
# by dpkg once the root is made. The first of alternatives; never a name of
# ours or the one our library provides.
depends_of() {  # .deb files...
  local deb
  for deb in "$@"; do
    dpkg-deb -f "$deb" Depends | tr ',' '\n'
  done | sed 's/[|(].*//; s/ //g' | grep -vx -e '' -e libvelmarutils0 | sort -u | paste -sd,
}
make_root() {  # name, Debian's packages, our .deb files...
  local root=$work/$1 debs=("${@:3}")
  make_base_root "$root" --include="$2,$(depends_of "${debs[@]}")" &&
    cp "${debs[@]}" "$root/tmp/" &&
    in_root "$root" dpkg -i "${debs[@]/#*\//\/tmp\/}" &&
    rm "$root"/tmp/*.deb
}

echo "fleet_test.sh: making the host and controller roots"
make_root host openssh-server,sudo,python3 "$program" "$library" \
  >"$work/host.log" 2>&1 </dev/null &
background+=($!)
make_root controller openssh-client "$controller_deb" >"$work/controller.log" 2>&1 </dev/null &
background+=($!)
if [[ -n $other_suite ]]; then
  root_suite=$other_suite make_root d openssh-server,sudo,python3 \
    "$(package_file "$other_packages" "$program_package" "$arch")" \
    "$(package_file "$other_packages" "$library_package" "$arch")" \
    >"$work/d.log" 2>&1 </dev/null &
  background+=($!)
fi
# A data store of 36 MB gives a report of about 50 MB.
python3 "$source_dir/bench/generate_installation.py" "$work/big" --devices 10 --sources 100 \
  --data-store-mb 36 --quiet
for maker in "${background[@]}"; do
  if ! wait "$maker"; then
    tail -n 20 "$work/host.log" "$work/controller.log" ${other_suite:+"$work/d.log"}
    echo "fleet_test.sh: a root could not be made" >&2
    exit 1
  fi
done
background=()

ssh-keygen -q -t ed25519 -N '' -C fleet-controller -f "$work/controller_key"
"$here/fleet_hosts.sh" "$work" "$source_dir"

unshare --net -- "$here/fleet_run.sh" "$work" "$source_dir" $other_suite
