#!/bin/bash
# Builds the Debian package of a build tree, unpacks it into a scratch root
# and runs the report from there: the package must hold a binary that runs
# with nothing but the package's own library, and be labelled for the
# machine its binary is built for.
#
# usage: package_test.sh BUILD_DIR DOCUMENTS_DIR EXPECTED_OUT
# $REPORT_EMULATOR, when set, runs the binary (a cross build under qemu).
# $CPACK names the cpack to use (default: cpack on the PATH).
set -u
build=$1 documents=$2 expected=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
  echo "$*"
  failed=1
}

if ! "${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" \
    >"$scratch/cpack.log" 2>&1; then
  echo "cpack failed:"
  cat "$scratch/cpack.log"
  exit 1
fi
debs=("$scratch"/out/*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
  echo "expected one package, cpack made: ${debs[*]}"
  exit 1
fi
deb=${debs[0]}

# dpkg-deb -c: mode, owner, size, date, time, path[ -> target]
listing=$(dpkg-deb -c "$deb" | awk '{ $1 = $1; print }' | cut -d' ' -f1,6-)
has() { grep -qxE -e "$1" <<<"$listing"; }
has '-[^ ]* \./usr/bin/velmar-serverreport' || fail "no binary ./usr/bin/velmar-serverreport"
has '-[^ ]* \./usr/share/man/man1/velmar-serverreport\.1\.gz' ||
  fail "no man page ./usr/share/man/man1/velmar-serverreport.1.gz"
soname_link=$(grep -E '^l[^ ]* \./usr/lib/([^/ ]+/)?libvelmarutils\.so\.0 -> ' <<<"$listing")
lib_dir=$(sed -E 's|^[^ ]* \./(.*)/libvelmarutils\.so\.0 -> .*|\1|' <<<"$soname_link")
lib_file=${soname_link##* -> }
if [[ -z $soname_link ]]; then
  fail "no SONAME link libvelmarutils.so.0 in /usr/lib or /usr/lib/<multiarch>"
elif [[ $lib_file != libvelmarutils.so.0.* ]] ||
     ! has "-[^ ]* \./${lib_dir//./\\.}/${lib_file//./\\.}"; then
  fail "libvelmarutils.so.0 points to '$lib_file', which the package does not hold"
fi
[[ $failed -eq 0 ]] || { echo "package contents:"; echo "$listing"; exit 1; }

root=$scratch/root
dpkg -x "$deb" "$root"
binary=$root/usr/bin/velmar-serverreport

arch=$(dpkg-deb -f "$deb" Architecture)
machine=$(readelf -h "$binary" | sed -n 's/^ *Machine: *//p')
case $machine in
  AArch64) elf_arch=arm64 ;;
  "Advanced Micro Devices X86-64") elf_arch=amd64 ;;
  *) elf_arch="unknown ($machine)" ;;
esac
[[ $arch == "$elf_arch" ]] || fail "package says Architecture: $arch, its binary is $elf_arch"

# Installed, the binary must look for the library where the package puts it,
# never in the build tree it was linked in.
while read -r path; do
  # shellcheck disable=SC2016  # a literal $ORIGIN
  [[ $path == '$ORIGIN'* ]] || fail "binary carries RUNPATH/RPATH entry $path"
done < <(readelf -d "$binary" | sed -nE 's/.*\((RUNPATH|RPATH)\).*\[(.*)\]$/\2/p' | tr ':' '\n')

# The declared dependencies, written out in the build, must be what the two
# binaries need.
mkdir -p "$scratch/shlibs/debian"
printf 'Source: velmar-serverreport\n\nPackage: velmar-serverreport\nArchitecture: any\n' \
  >"$scratch/shlibs/debian/control"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./shlibs >"$scratch/shlibs/debian/shlibs.local"
# shellcheck disable=SC2046  # one VAR=value word per line of its output
needed=$(cd "$scratch/shlibs" &&
  env $(dpkg-architecture -a "$arch" 2>/dev/null) dpkg-shlibdeps -O -l"$root/$lib_dir" \
    "$binary" "$root/$lib_dir/$lib_file" 2>"$scratch/shlibdeps.err")
if [[ -z $needed ]]; then
  fail "dpkg-shlibdeps failed:"
  cat "$scratch/shlibdeps.err"
else
  normalise() { sed 's/, /\n/g' | grep -v '^velmar-serverreport\b' | sort; }
  declared=$(dpkg-deb -f "$deb" Depends | normalise)
  computed=$(normalise <<<"${needed#shlibs:Depends=}")
  [[ $declared == "$computed" ]] ||
    fail "Depends: $(paste -sd, <<<"$declared"); the binaries need: $(paste -sd, <<<"$computed")"
fi

# shellcheck disable=SC2086  # the emulator is a command with its options
env VELMAR_IPC_DIR="$documents" LD_LIBRARY_PATH="$root/$lib_dir" \
  ${REPORT_EMULATOR:-} "$binary" >"$scratch/report" 2>"$scratch/err" </dev/null
status=$?
[[ $status -eq 0 ]] || fail "the packaged report exited with $status, expected 0"
[[ -s $scratch/err ]] && fail "standard error is not empty: $(head -20 "$scratch/err")"
if ! cmp -s "$expected" "$scratch/report"; then
  fail "the packaged report differs from $expected (cat -A view):"
  diff -u --label expected --label actual <(cat -A "$expected") <(cat -A "$scratch/report") |
    head -60
fi
exit $failed
