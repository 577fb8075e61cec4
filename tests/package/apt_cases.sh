#!/bin/bash
# apt against a repository of our packages, in throwaway roots: what a
# support team's repository does to a host with the server's own
# libvelmarutils0 and to one without it.
#
#   server host   apt-get install velmar-serverreport, then upgrade and
#                 full-upgrade: the server's package and its file stay, and
#                 the report runs on them;
#   by name       apt-get install libvelmarutils0-files there: apt removes
#                 the server's package, and ours serves the report;
#   by file       dpkg -i of ours there: dpkg removes the server's package;
#   plain host    apt-get install velmar-serverreport brings our library,
#                 and the report runs.
#
# usage: apt_cases.sh BASE_ROOT PACKAGE_DIR DOCUMENTS_DIR EXPECTED_OUT
# BASE_ROOT is made by make_base_root (scratch_root.sh) and left as it is;
# PACKAGE_DIR holds the packages of this machine's architecture.
set -euo pipefail
# shellcheck source=tests/package/package_names.sh
source "$(dirname "$0")/package_names.sh"
base=$1 packages=$2 documents=$3 expected=$4
# shellcheck source=tests/package/scratch_root.sh
source "$(dirname "$0")/scratch_root.sh"

arch=$(dpkg --print-architecture)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)
library_link=/usr/lib/$triplet/libvelmarutils.so.0

make_scratch "$base" apt-cases
fail() {
  echo "apt_cases.sh: $*" >&2
  exit 1
}

list=$(our_package_files "$packages" "$arch") || fail "not every package of ours is in $packages"
mapfile -t ours <<<"$list"
version=$(dpkg-deb -f "${ours[0]}" Version)

# The server's own library as its packages ship it: its own version, lower
# than ours, and its own file name behind the soname's link. The object is a
# copy of ours, so that the report runs on it.
stand_in=$scratch/stand-in
mkdir -p "$stand_in/DEBIAN" "$stand_in/usr/lib/$triplet"
dpkg-deb --fsys-tarfile "${ours[1]}" |
  tar -xO --wildcards "./usr/lib/$triplet/libvelmarutils.so.0.*" >"$stand_in/usr/lib/$triplet/libvelmarutils.so.0.9.2"
ln -s libvelmarutils.so.0.9.2 "$stand_in$library_link"
cat >"$stand_in/DEBIAN/control" <<EOF
Package: libvelmarutils0
Version: 0.9-2
Architecture: $arch
Multi-Arch: same
Depends: $(dpkg-deb -f "${ours[1]}" Depends)
Maintainer: Velmar audio server <server@velmar.invalid>
Description: Velmar audio server utilities library (the server's, stand-in)
EOF
dpkg-deb --root-owner-group -b "$stand_in" "$scratch/server-library.deb" >/dev/null

expect_state() {  # root, package, expected state ("" for not installed), case
  local state
  state=$(package_state "$1" "$2")
  [[ $state == "$3" ]] || fail "$4: $2 is '${state:-not installed}', expected '${3:-not installed}'"
}
expect_owner() {  # root, package whose file the soname's link must be, case
  local owner
  owner=$(dpkg-query --admindir="$1/var/lib/dpkg" -S "$library_link" 2>&1) || true
  [[ $owner == "$2:$arch: $library_link" ]] ||
    fail "$3: $library_link belongs to: $owner"
}
run_report() {  # root, case
  local status=0
  in_root "$1" env VELMAR_IPC_DIR=/srv/documents velmar-serverreport \
    >"$scratch/report" 2>"$scratch/err" </dev/null || status=$?
  [[ $status -eq 0 && ! -s $scratch/err ]] ||
    fail "$2: the report exited with $status: $(head -5 "$scratch/err")"
  cmp -s "$expected" "$scratch/report" || fail "$2: the report differs from $expected:
$(diff -u --label expected --label actual "$expected" "$scratch/report" | head -40)"
}
apt_logged() {  # root, case, apt-get arguments...
  local root=$1 case=$2
  shift 2
  apt_in_root "$root" "$@" >"$scratch/apt.log" 2>&1 </dev/null ||
    fail "$case: apt-get $* failed:
$(tail -20 "$scratch/apt.log")"
}
new_root() {  # root to make: a copy of the base with our repository and the documents
  copy_root "$base" "$1"
  add_repository "$1" "${ours[@]}"
  cp -r "$documents" "$1/srv/documents"
}

# A server host: the server's library installed before our repository is used.
server=$scratch/server
new_root "$server"
cp "$scratch/server-library.deb" "$server/srv/"
apt_logged "$server" "server host" install /srv/server-library.deb
expect_state "$server" libvelmarutils0 "installed 0.9-2" "server host"
by_file=$scratch/by-file
copy_root "$server" "$by_file"

for step in install upgrade full-upgrade; do
  if [[ $step == install ]]; then
    apt_logged "$server" "server host, $step" install "$program_package"
  else
    apt_logged "$server" "server host, $step" "$step"
  fi
  expect_state "$server" "$program_package" "installed $version" "server host, $step"
  expect_state "$server" libvelmarutils0 "installed 0.9-2" "server host, $step"
  expect_state "$server" "$library_package" "" "server host, $step"
  expect_owner "$server" libvelmarutils0 "server host, $step"
  [[ $(readlink "$server$library_link") == libvelmarutils.so.0.9.2 ]] ||
    fail "server host, $step: $library_link points to $(readlink "$server$library_link")"
  run_report "$server" "server host, $step"
done

# Ours asked for by name: apt says it removes the server's, and does.
in_root "$server" apt-get -s install "$library_package" >"$scratch/simulated" 2>&1 ||
  fail "by name: apt-get -s install $library_package failed: $(tail -5 "$scratch/simulated")"
grep -qE '^Remv libvelmarutils0(:'"$arch"')? \[0\.9-2\]' "$scratch/simulated" ||
  fail "by name: apt would not remove the server's library:
$(cat "$scratch/simulated")"
apt_logged "$server" "by name" install "$library_package"
expect_state "$server" libvelmarutils0 "" "by name"
expect_state "$server" "$library_package" "installed $version" "by name"
expect_owner "$server" "$library_package" "by name"
run_report "$server" "by name"

# Ours as a file given to dpkg, where the server's is present: dpkg removes
# the server's package only because ours replaces it.
cp "${ours[1]}" "$by_file/srv/"
in_root "$by_file" dpkg -i "/srv/$(basename "${ours[1]}")" >"$scratch/dpkg.log" 2>&1 ||
  fail "by file: dpkg -i of ours failed:
$(tail -20 "$scratch/dpkg.log")"
expect_state "$by_file" libvelmarutils0 "" "by file"
expect_owner "$by_file" "$library_package" "by file"

# A host without the server: the program's dependency brings our library.
plain=$scratch/plain
new_root "$plain"
apt_logged "$plain" "plain host" install "$program_package"
expect_state "$plain" "$program_package" "installed $version" "plain host"
expect_state "$plain" "$library_package" "installed $version" "plain host"
expect_state "$plain" libvelmarutils0 "" "plain host"
expect_owner "$plain" "$library_package" "plain host"
run_report "$plain" "plain host"

echo "apt_cases.sh: passed (server host kept its library through install, upgrade and" \
  "full-upgrade; ours by name and by file replaced it; a plain host got ours)"
