#!/bin/bash
# Every document of the end-to-end and hostile cases (each configuration of
# a table of cases among them), the sample and the conformance corpus, one
# seed file each, for loader_fuzzer.
#
# usage: make_loader_seeds.sh SOURCE_DIR SEED_DIR
set -eu
source_dir=$1 seed_dir=$2
mkdir -p "$seed_dir"
n=0
while IFS= read -r -d '' file; do
  n=$((n + 1))
  cp "$file" "$seed_dir/$n-$(basename "$file")"
done < <(find "$source_dir/tests/e2e" "$source_dir/tests/hostile" "$source_dir/examples/installation" \
  "$source_dir/tests/json_conformance" -type f -name '*.json' -print0 | sort -z)
while IFS= read -r -d '' table; do
  while read -r case _ configuration; do
    n=$((n + 1))
    printf '%s\n' "$configuration" >"$seed_dir/$n-$case-configuration.json"
  done < <(grep -v '^#' "$table")
done < <(find "$source_dir/tests/e2e" -type f -name cases -print0 | sort -z)
