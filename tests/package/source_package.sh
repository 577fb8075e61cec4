#!/bin/bash
# The source package holds the source alone: built by dpkg-source -b from a
# clean copy of the tree and from the same copy after builds have left
# their output in it (every build-*/ of scripts/test, a plain build/, a
# debhelper build directory, what dh leaves in debian/ for every package of
# debian/control, Python's and clangd's caches), it must hold the same files.
#
# usage: source_package.sh CLEAN_COPY OUT_DIR
# CLEAN_COPY is a copy of the tree without build output and is left as it
# is; its source package is written to OUT_DIR/clean, the other one's to
# OUT_DIR/built-in.
set -euo pipefail
clean=$1 out=$2
fail() {
  echo "source_package.sh: $*" >&2
  exit 1
}

rm -rf "$out/clean" "$out/built-in"
mkdir -p "$out/clean" "$out/built-in"
cp -a "$clean" "$out/clean/src"
cp -a "$clean" "$out/built-in/src"

planted=(build/CMakeCache.txt build-native/serverreport/velmar-serverreport
  build-package/root/etc/passwd obj-x86_64-linux-gnu/CMakeCache.txt .cache/clangd/index/report.idx
  tests/hostile/__pycache__/report_runs.cpython-311.pyc debian/.debhelper/generated/log
  debian/debhelper-build-stamp debian/files debian/tmp/usr/bin/velmar-serverreport)
packages=$(sed -n 's/^Package: *//p' "$clean/debian/control")
for package in $packages; do
  planted+=("debian/$package/DEBIAN/control" "debian/$package.substvars"
    "debian/$package.debhelper.log" "debian/$package-dbgsym/DEBIAN/control")
done
for file in "${planted[@]}"; do
  mkdir -p "$(dirname "$out/built-in/src/$file")"
  echo "build output" >"$out/built-in/src/$file"
done

for copy in clean built-in; do
  (cd "$out/$copy" && dpkg-source -b src) >"$out/$copy/build.log" 2>&1 ||
    fail "dpkg-source -b failed in the $copy copy: $(tail -20 "$out/$copy/build.log")"
done
listing() {  # directory holding the source package
  local tarballs=("$1"/*.tar.*)
  [[ ${#tarballs[@]} -eq 1 && -f ${tarballs[0]} ]] || fail "no single tarball in $1"
  tar -tf "${tarballs[0]}" | sort
}
clean_list=$(listing "$out/clean")
# A plain build directory stays as an empty entry: dpkg-source's patterns
# match a name at any depth, and the source holds scripts/packages/build.
built_list=$(listing "$out/built-in" | grep -vx 'src/build/')
[[ $clean_list == "$built_list" ]] ||
  fail "the source package of a tree with build output holds other files:
$(diff <(echo "$clean_list") <(echo "$built_list") | head -40)"
# The clean copy's own list must hold what the tree holds, the build
# patterns having caught no file of the source.
expected=$(cd "$out/clean" && find src \( -name .gitignore -prune \) -o \( -type d -printf '%p/\n' -o -print \) | sort)
[[ $clean_list == "$expected" ]] ||
  fail "the source package leaves out files of the source:
$(diff <(echo "$expected") <(echo "$clean_list") | head -40)"
echo "source_package.sh: passed ($(wc -l <<<"$clean_list") entries, the same with" \
  "${#planted[@]} files of build output in the tree)"
