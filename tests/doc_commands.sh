#!/bin/bash
# The commands the README and doc/ give run as written, where they can run
# here: taken from the pages themselves, so that a page that changes a
# command has the new one run.
#
#   README.md         scripts/run-sample prints tests/sample.out; the plain
#                     CMake build, its every target and its tests; the
#                     report's excerpt is tests/sample.out's own lines
#   doc/tests.md      every `scripts/test STAGE` names a stage of scripts/test
#   doc/benchmark.md  the release build; bench/run.py on it, with the sizes
#                     and rounds cut to seconds; every other run's options
#
# Not run here: scripts/test itself (this runs inside it), the cross build
# (the arm64 stage), dpkg-buildpackage (the package stage, in copies),
# ansible-playbook (the ansible stage), bench/loader_peak.py (1.6 GB of
# memory) and apt-get on a server host (the package stage's apt cases).
#
# usage: tests/doc_commands.sh   (from the top of the tree)
set -euo pipefail
fail() {
  echo "doc_commands.sh: $*" >&2
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# As written, on every core.
CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) CTEST_PARALLEL_LEVEL=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL

# The lines of a page's indented blocks, without the indent and comment.
commands() {  # page
  sed -n 's/^    \([^ ].*\)$/\1/p' "$1" | sed 's/ *# .*//'
}
# The one command of the page that starts with the given words.
command_of() {  # page, first words
  local found
  found=$(commands "$1" | grep -F -- "$2" | grep -E "^$2( |$)") || fail "$1 gives no '$2' command"
  [[ $(wc -l <<<"$found") -eq 1 ]] || fail "$1 gives more than one '$2' command: $found"
  echo "$found"
}
run() {  # label, command line
  echo "doc_commands.sh: $1: $2"
  bash -c "$2" >"$scratch/out" 2>&1 || fail "$1: '$2' failed: $(tail -20 "$scratch/out")"
}

sample=$(command_of README.md scripts/run-sample)
bash -c "$sample" >"$scratch/report" 2>"$scratch/err" || fail "README.md: $sample failed: $(tail -20 "$scratch/err")"
cmp -s tests/sample.out "$scratch/report" || fail "README.md: $sample does not print tests/sample.out"
echo "doc_commands.sh: README.md: $sample printed tests/sample.out"
run README.md "$(command_of README.md "cmake -S . -B build")"

# The excerpt: its lines, "..." aside, are lines of the sample's report, in
# their order.
sed -n '/^## What the report looks like/,/^## /p' README.md | sed -n '/^```$/,/^```$/p' |
  sed '1d;$d' | grep -vx '  \.\.\.\|\.\.\.' >"$scratch/excerpt"
[[ -s $scratch/excerpt ]] || fail "README.md shows no excerpt of the report"
while IFS= read -r line; do
  grep -qxF -- "$line" tests/sample.out || fail "README.md's excerpt shows a line that tests/sample.out lacks: '$line'"
done <"$scratch/excerpt"

stages=$(sed -n 's/^all_stages=(\(.*\))$/\1/p' scripts/test)
for stage in $(commands doc/tests.md | sed -n 's/^\([A-Z_]*=[^ ]* \)*scripts\/test \([a-z0-9-]*\).*/\2/p'); do
  [[ " $stages " == *" $stage "* ]] || fail "doc/tests.md names a stage '$stage' that scripts/test does not have"
done

while IFS= read -r line; do
  run doc/benchmark.md "$line"
done < <(commands doc/benchmark.md | grep '^cmake ')
# The default run, cut to seconds; the scaling run takes minutes, so only
# its options are checked against the runner's own.
bench=$(command_of doc/benchmark.md "python3 bench/run.py build-release --keep")
run doc/benchmark.md "${bench% --keep *} --size 20:200:10:1 --rounds 1 --keep $scratch/bench"
python3 bench/run.py --help >"$scratch/help"
while IFS= read -r line; do
  for option in $(grep -o -- '--[a-z-]*' <<<"$line"); do
    grep -qF -- "$option" "$scratch/help" || fail "doc/benchmark.md: '$line': bench/run.py has no $option"
  done
done < <(commands doc/benchmark.md | grep '^python3 bench/run.py ')
echo "doc_commands.sh: passed"
