#!/bin/bash
# Two builds of one source must give the same packages bit for bit: the same
# .deb files in both directories, each pair equal. For a pair that differs,
# diffoscope shows where, if it is installed.
#
# usage: compare_packages.sh DIR_A DIR_B
set -euo pipefail
a=$1 b=$2

debs() { find "$1" -maxdepth 1 -name '*.deb' -printf '%f\n' | LC_ALL=C sort; }
names_a=$(debs "$a")
names_b=$(debs "$b")
[[ -n $names_a ]] || { echo "compare_packages.sh: no packages in $a" >&2; exit 1; }
if [[ $names_a != "$names_b" ]]; then
  echo "compare_packages.sh: $a and $b hold other packages:" >&2
  diff <(echo "$names_a") <(echo "$names_b") >&2 || true
  exit 1
fi

status=0 count=0
while read -r name; do
  count=$((count + 1))
  cmp -s "$a/$name" "$b/$name" && continue
  echo "compare_packages.sh: $name differs between $a and $b" >&2
  if command -v diffoscope >/dev/null; then
    { diffoscope --text - "$a/$name" "$b/$name" || true; } | head -80 >&2
  fi
  status=1
done <<<"$names_a"
[[ $status -eq 0 ]] && echo "compare_packages.sh: the $count packages of $a and $b are the same"
exit "$status"
