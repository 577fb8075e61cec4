#!/bin/bash
# Runs one case of a table of cases through run_case.sh: the installation is
# the table's directory with the case's own configuration.json.
#
# usage: run_table_case.sh TABLE_DIR NAME BINARY [DOUBLE_LIB_DIR]
#   TABLE_DIR/cases  one case a line: NAME, the stem of its expected files in
#                    TABLE_DIR, and its configuration.json; "#" opens a comment
set -u
table=$1 name=$2
shift 2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

found=0
while read -r case expected configuration; do
  [[ $case == "$name" ]] && { found=1; break; }
done < <(grep -v '^#' "$table/cases")
if [[ $found -eq 0 || -z ${expected:-} || -z ${configuration:-} ]]; then
  echo "run_table_case.sh: no whole line for case $name in $table/cases"
  exit 1
fi

for file in "$table"/*; do
  case $(basename "$file") in
    cases | *.out | *.calls) ;;
    *) cp -p "$file" "$scratch/" ;;
  esac
done
printf '%s\n' "$configuration" >"$scratch/configuration.json"

"$(dirname "$0")/run_case.sh" "$scratch" "$table/$expected" "$@"
