#!/bin/bash
# Turns every installation of the end-to-end cases, and the sample, into one
# seed input for report_fuzzer: the four documents joined by NUL bytes.
#
# usage: make_seeds.sh SOURCE_DIR SEED_DIR
set -eu
source_dir=$1 seed_dir=$2
mkdir -p "$seed_dir"
for dir in "$source_dir"/tests/e2e/*/ "$source_dir"/examples/installation/; do
  name=$(basename "$dir")
  {
    first=1
    for document in settings configuration status data-store; do
      [[ $first -eq 1 ]] || printf '\0'
      first=0
      [[ -f $dir/$document.json ]] && cat "$dir/$document.json"
    done
  } >"$seed_dir/$name"
done
