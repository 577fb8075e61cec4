#!/bin/bash
# Turns every installation of the end-to-end cases, each case of their tables
# included, and the sample into one seed input for report_fuzzer: the four
# documents joined by NUL bytes.
#
# usage: make_seeds.sh SOURCE_DIR SEED_DIR
set -eu
source_dir=$1 seed_dir=$2
mkdir -p "$seed_dir"

seed() {  # directory, configuration (empty: the directory's own file)
  local dir=$1 configuration=$2 document first=1
  for document in settings configuration status data-store; do
    [[ $first -eq 1 ]] || printf '\0'
    first=0
    if [[ $document == configuration && -n $configuration ]]; then
      printf '%s\n' "$configuration"
    elif [[ -f $dir/$document.json ]]; then
      cat "$dir/$document.json"
    fi
  done
}

for dir in "$source_dir"/tests/e2e/*/ "$source_dir"/examples/installation/; do
  name=$(basename "$dir")
  if [[ -f $dir/cases ]]; then
    while read -r case _ configuration; do
      seed "$dir" "$configuration" >"$seed_dir/${name}_$case"
    done < <(grep -v '^#' "$dir/cases")
  else
    seed "$dir" "" >"$seed_dir/$name"
  fi
done
