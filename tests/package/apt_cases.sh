#!/bin/bash
# apt against a repository of our packages, in throwaway roots: what a
# support team's repository does to a host with the server's own
# libvelmarutils0 and to one without it.
#
#   server host   apt-get install velmar-serverreport, then libvelmarutils-dev:
#                 the server's package and its file stay, the report runs on
#                 them and the -dev package's link leads to the server's
#                 file; a package whose source build-depends on our -dev
#                 package at its version, its dependencies worked out by
#                 dpkg-shlibdeps from our symbols file, installs there too;
#   upgrade       the program and the -dev package at a previous version,
#                 then upgrade and full-upgrade to the built one there: the
#                 server's package stays;
#   by name       apt-get install libvelmarutils0-files there: apt removes
#                 the server's package, and ours serves the report;
#   by file       dpkg -i of ours there: dpkg removes the server's package;
#   plain host    apt-get install velmar-serverreport, then
#                 libvelmarutils-dev, bring our library, and the report runs.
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
# The server's package installed, its file behind the soname's link, and
# ours not there.
expect_server_library() {  # root, case
  expect_state "$1" libvelmarutils0 "installed 0.9-2" "$2"
  expect_state "$1" "$library_package" "" "$2"
  expect_owner "$1" libvelmarutils0 "$2"
  [[ $(readlink "$1$library_link") == libvelmarutils.so.0.9.2 ]] ||
    fail "$2: $library_link points to $(readlink "$1$library_link")"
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
# What apt-get -s install shows: no package removed.
expect_no_removal() {  # root, case, packages...
  local root=$1 case=$2
  shift 2
  in_root "$root" apt-get -s install "$@" >"$scratch/simulated" 2>&1 ||
    fail "$case: apt-get -s install $* failed: $(tail -5 "$scratch/simulated")"
  if grep -q '^Remv ' "$scratch/simulated"; then
    fail "$case: apt would remove a package:
$(cat "$scratch/simulated")"
  fi
}
new_root() {  # root to make: a copy of the base with the documents, .deb files of our repository...
  local root=$1
  shift
  copy_root "$base" "$root"
  add_repository "$root" "$@"
  cp -r "$documents" "$root/srv/documents"
}
# A server host: the server's library installed before our repository is used.
new_server_root() {  # root to make, .deb files of our repository...
  new_root "$@"
  cp "$scratch/server-library.deb" "$1/srv/"
  apt_logged "$1" "server host" install /srv/server-library.deb
  expect_server_library "$1" "server host"
}

# A package whose source build-depends on our -dev package at its version,
# with the dependencies that dpkg-shlibdeps works out from our library
# package's symbols file for a program that links libvelmarutils.so.0 (ours,
# from the program package).
user=$scratch/user-source
mkdir -p "$user/debian" "$user/package/DEBIAN"
dpkg-deb -R "${ours[1]}" "$user/library"
dpkg-deb --fsys-tarfile "${ours[0]}" | tar -xO ./usr/bin/velmar-serverreport >"$user/program"
printf 'Source: velmar-user\nBuild-Depends: %s (>= %s)\n\nPackage: velmar-user\nArchitecture: any\n' \
  "$dev_package" "$version" >"$user/debian/control"
user_depends=$(cd "$user" && dpkg-shlibdeps -O -S"$user/library" program 2>"$scratch/shlibdeps.log") ||
  fail "dpkg-shlibdeps failed: $(cat "$scratch/shlibdeps.log")"
user_depends=${user_depends#shlibs:Depends=}
printf '%s\n' "Package: velmar-user" "Version: 1.0" "Architecture: $arch" "Depends: $user_depends" \
  "Maintainer: Velmar support team <support@velmar.invalid>" \
  "Description: a program built with Build-Depends: $dev_package (>= $version)" \
  >"$user/package/DEBIAN/control"
dpkg-deb --root-owner-group -b "$user/package" "$scratch/velmar-user.deb" >/dev/null

server=$scratch/server
new_server_root "$server" "${ours[@]}"
by_file=$scratch/by-file
copy_root "$server" "$by_file"

case="server host, the program"
apt_logged "$server" "$case" install "$program_package"
expect_state "$server" "$program_package" "installed $version" "$case"
expect_server_library "$server" "$case"
run_report "$server" "$case"

case="server host, the -dev package"
expect_no_removal "$server" "$case" "$dev_package"
apt_logged "$server" "$case" install "$dev_package"
expect_state "$server" "$dev_package" "installed $version" "$case"
expect_server_library "$server" "$case"
[[ $(realpath -m "$server/usr/lib/$triplet/libvelmarutils.so") == \
   "$(realpath -m "$server/usr/lib/$triplet/libvelmarutils.so.0.9.2")" ]] ||
  fail "$case: libvelmarutils.so does not lead to the server's library"

case="server host, a package built against the -dev package (Depends: $user_depends)"
cp "$scratch/velmar-user.deb" "$server/srv/"
apt_logged "$server" "$case" install /srv/velmar-user.deb
expect_state "$server" velmar-user "installed 1.0" "$case"
expect_server_library "$server" "$case"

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

# An upgrade of ours on a server host, from a previous version.
previous=$(previous_packages "$scratch/previous" "${ours[@]}") ||
  fail "the packages could not be repacked at a previous version"
upgraded=$scratch/upgraded
new_server_root "$upgraded" "$scratch"/previous/*.deb
case="upgrade, $previous installed"
apt_logged "$upgraded" "$case" install "$program_package" "$dev_package"
expect_state "$upgraded" "$program_package" "installed $previous" "$case"
expect_state "$upgraded" "$dev_package" "installed $previous" "$case"
expect_server_library "$upgraded" "$case"
add_repository "$upgraded" "${ours[@]}"
for step in upgrade full-upgrade; do
  apt_logged "$upgraded" "$step" "$step"
  expect_state "$upgraded" "$program_package" "installed $version" "$step"
  expect_state "$upgraded" "$dev_package" "installed $version" "$step"
  expect_server_library "$upgraded" "$step"
  run_report "$upgraded" "$step"
done

# A host without the server: the program's dependency brings our library,
# which the -dev package then takes.
plain=$scratch/plain
new_root "$plain" "${ours[@]}"
apt_logged "$plain" "plain host" install "$program_package"
expect_state "$plain" "$program_package" "installed $version" "plain host"
expect_state "$plain" "$library_package" "installed $version" "plain host"
expect_state "$plain" libvelmarutils0 "" "plain host"
expect_owner "$plain" "$library_package" "plain host"
run_report "$plain" "plain host"
case="plain host, the -dev package"
expect_no_removal "$plain" "$case" "$dev_package"
apt_logged "$plain" "$case" install "$dev_package"
expect_state "$plain" "$dev_package" "installed $version" "$case"
expect_state "$plain" "$library_package" "installed $version" "$case"

echo "apt_cases.sh: passed (a server host kept its library through the program, the -dev" \
  "package, a package built against it and an upgrade from $previous; ours by name and by" \
  "file replaced it; a plain host got ours)"
