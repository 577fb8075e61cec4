#!/bin/bash
# Checks the Debian packages of one architecture: what each one holds, that
# its binaries are built for that architecture, hardened and without a
# RUNPATH, that the library package is Multi-Arch: same and provides
# libvelmarutils0 unversioned, that the development package asks for any
# libvelmarutils0 and for jansson's, that the program and library
# packages unpacked into a scratch root print the report, and that the
# program package installs and runs beside a stand-in libvelmarutils0 of
# another version and layout, as on a server host whose own packages provide
# the library.
#
# usage: package_test.sh ARCH PACKAGE_DIR DOCUMENTS_DIR EXPECTED_OUT
# A foreign ARCH (arm64 on amd64) runs under qemu-user, as
# cmake/aarch64-linux-gnu.cmake does.
set -euo pipefail
arch=$1 packages=$2 documents=$3 expected=$4
# shellcheck source=tests/package/package_names.sh
source "$(dirname "$0")/package_names.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "package_test.sh ($arch): $*" >&2
  exit 1
}

triplet=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
case $arch in
  amd64) machine="Advanced Micro Devices X86-64" ;;
  arm64) machine=AArch64 ;;
  *) fail "no ELF machine known for $arch" ;;
esac
emulator=()
if [[ $arch != "$(dpkg --print-architecture)" ]]; then
  # -L /: the guest's loader and libraries are the multiarch ones of the host.
  emulator=(qemu-aarch64-static -L /)
fi

deb() {  # package name
  package_file "$packages" "$1" "$arch" || fail "no package $1"
}
program=$(deb "$program_package")
library=$(deb "$library_package")
dev=$(deb "$dev_package")

# Type, mode and path of every entry but the directories, a link with its
# target; the multiarch directory and the library's minor.patch are written
# as {triplet} and X.Y so that one list serves every architecture and version.
contents() {
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ { $2 = $3 = $4 = $5 = ""; $0 = $0; $1 = $1; print }' |
    sed -e "s|/$triplet/|/{triplet}/|g" -e 's/libvelmarutils\.so\.0\.[0-9]*\.[0-9]*/libvelmarutils.so.0.X.Y/g' |
    sort
}
expect_contents() {  # package file, expected lines on standard input
  local expected_list actual_list
  expected_list=$(sort)
  actual_list=$(contents "$1")
  [[ $actual_list == "$expected_list" ]] ||
    fail "$(basename "$1") holds other files than expected:
$(diff <(echo "$expected_list") <(echo "$actual_list") || true)"
}
expect_contents "$program" <<EOF
-rwxr-xr-x ./usr/bin/velmar-serverreport
-rw-r--r-- ./usr/share/doc/$program_package/changelog.gz
-rw-r--r-- ./usr/share/doc/$program_package/copyright
-rw-r--r-- ./usr/share/doc/$program_package/examples/installation/configuration.json
-rw-r--r-- ./usr/share/doc/$program_package/examples/installation/data-store.json
-rw-r--r-- ./usr/share/doc/$program_package/examples/installation/settings.json
-rw-r--r-- ./usr/share/doc/$program_package/examples/installation/status.json
-rw-r--r-- ./usr/share/man/man1/velmar-serverreport.1.gz
EOF
expect_contents "$library" <<EOF
-rw-r--r-- ./usr/lib/{triplet}/libvelmarutils.so.0.X.Y
lrwxrwxrwx ./usr/lib/{triplet}/libvelmarutils.so.0 -> libvelmarutils.so.0.X.Y
-rw-r--r-- ./usr/share/doc/$library_package/changelog.gz
-rw-r--r-- ./usr/share/doc/$library_package/copyright
-rw-r--r-- ./usr/share/lintian/overrides/$library_package
EOF
expect_contents "$dev" <<EOF
-rw-r--r-- ./usr/include/velmarutils.h
lrwxrwxrwx ./usr/lib/{triplet}/libvelmarutils.so -> libvelmarutils.so.0
-rw-r--r-- ./usr/lib/{triplet}/pkgconfig/velmarutils.pc
-rw-r--r-- ./usr/share/doc/$dev_package/changelog.gz
-rw-r--r-- ./usr/share/doc/$dev_package/copyright
EOF

# The Ansible collection, for a controller: on ansible-core's default
# collections path, with its changelog and licence, for every architecture,
# needing ansible-core 2.14 or later and nothing of ours.
collections=./usr/share/ansible/collections/ansible_collections
controller=$(package_file "$packages" "$controller_package" all) || fail "no package $controller_package"
expect_contents "$controller" <<EOF
-rw-r--r-- $collections/velmar/serverreport/CHANGELOG.md
-rw-r--r-- $collections/velmar/serverreport/LICENSE
-rw-r--r-- $collections/velmar/serverreport/galaxy.yml
-rw-r--r-- $collections/velmar/serverreport/meta/runtime.yml
-rw-r--r-- $collections/velmar/serverreport/playbooks/collect_reports.yml
-rw-r--r-- $collections/velmar/serverreport/roles/collect_reports/defaults/main.yml
-rw-r--r-- $collections/velmar/serverreport/roles/collect_reports/meta/main.yml
-rw-r--r-- $collections/velmar/serverreport/roles/collect_reports/tasks/main.yml
-rw-r--r-- $collections/velmar/serverreport/roles/collect_reports/templates/failed.txt.j2
-rw-r--r-- ./usr/share/doc/$controller_package/README.md
-rw-r--r-- ./usr/share/doc/$controller_package/changelog.gz
-rw-r--r-- ./usr/share/doc/$controller_package/copyright
-rw-r--r-- ./usr/share/lintian/overrides/$controller_package
EOF
[[ $(dpkg-deb -f "$controller" Architecture) == all ]] ||
  fail "$controller_package says Architecture: $(dpkg-deb -f "$controller" Architecture)"
[[ $(dpkg-deb -f "$controller" Depends) == "ansible-core (>= 2.14)" ]] ||
  fail "$controller_package depends on $(dpkg-deb -f "$controller" Depends), not on ansible-core 2.14 or later alone"

# No maintainer scripts: the library's ldconfig run is the trigger that
# debhelper writes, and the program needs none.
control_members() { dpkg-deb --ctrl-tarfile "$1" | tar -t | grep -v '^\./$' | sort | paste -sd' '; }
[[ $(control_members "$program") == "./control ./md5sums" ]] ||
  fail "$program_package control members: $(control_members "$program")"
[[ $(control_members "$library") == "./control ./md5sums ./shlibs ./symbols ./triggers" ]] ||
  fail "$library_package control members: $(control_members "$library")"
dpkg-deb --ctrl-tarfile "$library" | tar -xO ./triggers | grep -qx 'activate-noawait ldconfig' ||
  fail "$library_package has no ldconfig trigger"

# The library packages of two architectures install side by side and
# provide the common name without a version of ours; the development package
# builds against any library of that name, the server's too, and its header
# and .pc file need jansson's.
[[ $(dpkg-deb -f "$library" Multi-Arch) == same ]] ||
  fail "$library_package is not Multi-Arch: same"
[[ $(dpkg-deb -f "$library" Provides) == libvelmarutils0 ]] ||
  fail "$library_package provides '$(dpkg-deb -f "$library" Provides)', not libvelmarutils0"
dev_depends=$(dpkg-deb -f "$dev" Depends)
for wanted in libvelmarutils0 libjansson-dev; do
  [[ ", $dev_depends, " == *", $wanted, "* ]] ||
    fail "$dev_package does not depend on $wanted: $dev_depends"
done

for package in "$program" "$library" "$dev"; do
  label=$(dpkg-deb -f "$package" Architecture)
  [[ $label == "$arch" ]] || fail "$(basename "$package") says Architecture: $label"
done

unpacked=$scratch/unpacked
dpkg -x "$program" "$unpacked"
dpkg -x "$library" "$unpacked"
for elf in "$unpacked/usr/bin/velmar-serverreport" "$unpacked/usr/lib/$triplet"/libvelmarutils.so.0.*; do
  found=$(readelf -h "$elf" | sed -n 's/^ *Machine: *//p')
  [[ $found == "$machine" ]] || fail "${elf#"$unpacked"} is built for $found, not $machine"
done

# Every ELF file the packages hold is hardened as Debian's build flags with
# hardening=+all make it: bound at load time (BIND_NOW) so that all of its
# relocations can be made read-only (RELRO), a program position-independent,
# a stack that cannot run code, and the stack protector's check linked in;
# and it finds its libraries where the system keeps them, without a RUNPATH
# or RPATH.
hardening_faults() {  # ELF file
  local dynamic segments symbols
  dynamic=$(readelf -dW "$1")
  segments=$(readelf -lW "$1")
  symbols=$(readelf --dyn-syms -W "$1")
  grep -qE '\(FLAGS\) +.*\bBIND_NOW\b|\(BIND_NOW\)|\(FLAGS_1\) +Flags:.*\bNOW\b' <<<"$dynamic" ||
    echo "no BIND_NOW"
  grep -qE '^ +GNU_RELRO ' <<<"$segments" || echo "no RELRO"
  grep -qE '^ +GNU_STACK .* RW +0x' <<<"$segments" || echo "an executable stack"
  if grep -qE '^ +INTERP ' <<<"$segments"; then
    grep -qE '\(FLAGS_1\) +Flags:.*\bPIE\b' <<<"$dynamic" || echo "not position-independent"
  fi
  grep -qE ' UND __stack_chk_fail(@|$)' <<<"$symbols" || echo "no stack protector"
  if grep -qE '\((RUNPATH|RPATH)\)' <<<"$dynamic"; then echo "a RUNPATH or RPATH"; fi
}
dpkg -x "$dev" "$unpacked"
elf_files=0
while IFS= read -r -d '' file; do
  [[ $(head -c 4 "$file" | od -An -tx1 | tr -d ' ') == 7f454c46 ]] || continue
  elf_files=$((elf_files + 1))
  faults=$(hardening_faults "$file")
  [[ -z $faults ]] || fail "${file#"$unpacked"}: $(paste -sd, <<<"$faults" | sed 's/,/, /g')"
done < <(find "$unpacked" -type f -print0)
[[ $elf_files -eq 2 ]] || fail "the packages hold $elf_files ELF files, not the program and the library"

run_report() {  # root whose library directory holds libvelmarutils.so.0
  local output=$scratch/report status=0
  env VELMAR_IPC_DIR="$documents" LD_LIBRARY_PATH="$1/usr/lib/$triplet" \
    "${emulator[@]}" "$1/usr/bin/velmar-serverreport" >"$output" 2>"$scratch/err" </dev/null ||
    status=$?
  [[ $status -eq 0 ]] || fail "the report from $1 exited with $status: $(head -5 "$scratch/err")"
  [[ -s $scratch/err ]] && fail "the report from $1 wrote to standard error: $(head -5 "$scratch/err")"
  cmp -s "$expected" "$output" || fail "the report from $1 differs from $expected:
$(diff -u --label expected --label actual <(cat -A "$expected") <(cat -A "$output") | head -40)"
}
run_report "$unpacked"

# The stand-in: our library under the server's package name, but another
# version, lower than ours, and shipped as a plain libvelmarutils.so.0.
stand_in=$scratch/stand-in
mkdir -p "$stand_in/DEBIAN" "$stand_in/usr/lib/$triplet"
cp -L "$unpacked/usr/lib/$triplet/libvelmarutils.so.0" "$stand_in/usr/lib/$triplet/"
cat >"$stand_in/DEBIAN/control" <<EOF
Package: libvelmarutils0
Version: 0.1-3
Architecture: $arch
Multi-Arch: same
Maintainer: Velmar audio server <server@velmar.invalid>
Description: Velmar audio server utilities library (stand-in)
EOF
dpkg-deb --root-owner-group -b "$stand_in" "$scratch/stand-in.deb" >/dev/null

# A throwaway dpkg database in which only what the program package depends on,
# besides libvelmarutils0, counts as installed, at the host's versions.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/available"
: >"$root/var/lib/dpkg/status"
dpkg_root=(dpkg --root="$root" --log=/dev/null)
[[ $arch == "$(dpkg --print-architecture)" ]] || "${dpkg_root[@]}" --add-architecture "$arch"
depends=$(dpkg-deb -f "$program" Depends)
grep -qE '(^|, )libvelmarutils0(, |$)' <<<"$depends" ||
  fail "velmar-serverreport does not depend on an unversioned libvelmarutils0: $depends"
names=$(sed -e 's/, /\n/g' <<<"$depends" | sed 's/ .*//')
for name in $names; do
  [[ $name == libvelmarutils0 ]] && continue
  stanza=$(dpkg-query -W -f='Package: ${Package}\nStatus: install ok installed\nMaintainer: ${Maintainer}\nArchitecture: ${Architecture}\nMulti-Arch: ${Multi-Arch}\nVersion: ${Version}\nDescription: ${binary:Summary}\n' \
    "$name:$arch" 2>/dev/null) || fail "$name:$arch, which velmar-serverreport depends on, is not installed here"
  printf '%s\n\n' "$stanza" | sed '/^Multi-Arch: $/d' >>"$root/var/lib/dpkg/status"
  # Its (empty) file list, named as dpkg names it for a Multi-Arch: same package.
  if grep -qx 'Multi-Arch: same' <<<"$stanza"; then
    : >"$root/var/lib/dpkg/info/$name:$arch.list"
  else
    : >"$root/var/lib/dpkg/info/$name.list"
  fi
done

# Alone, the program package must not install: it needs the library package.
if "${dpkg_root[@]}" -i "$program" >"$scratch/dpkg.log" 2>&1; then
  fail "velmar-serverreport installed without any libvelmarutils0"
fi
grep -q 'depends on libvelmarutils0' "$scratch/dpkg.log" ||
  fail "velmar-serverreport failed to install for another reason: $(cat "$scratch/dpkg.log")"
"${dpkg_root[@]}" --purge velmar-serverreport >/dev/null

"${dpkg_root[@]}" -i "$scratch/stand-in.deb" >"$scratch/dpkg.log" 2>&1 ||
  fail "the stand-in does not install: $(cat "$scratch/dpkg.log")"
"${dpkg_root[@]}" -i "$program" >"$scratch/dpkg.log" 2>&1 ||
  fail "velmar-serverreport does not install beside the stand-in: $(cat "$scratch/dpkg.log")"
owner=$(dpkg-query --admindir="$root/var/lib/dpkg" -S "/usr/lib/$triplet/libvelmarutils.so.0")
[[ $owner == "libvelmarutils0:$arch: /usr/lib/$triplet/libvelmarutils.so.0" ]] ||
  fail "libvelmarutils.so.0 in the root belongs to: $owner"
run_report "$root"
echo "package_test.sh ($arch): passed"
