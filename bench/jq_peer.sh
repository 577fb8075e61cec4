#!/bin/sh
# The four masked documents of the report, and nothing else, done by a
# jq-like tool: a yardstick for what a general-purpose JSON tool takes for the
# same masking.
# Usage: jq_peer.sh MASKS DIR TOOL [ARGUMENT]...
#   MASKS  the report's mask lists, as bench_mask_lists writes them
#   DIR    holds the four documents
#   TOOL   the jq or gojq to run, with any arguments that run it (another
#          root's loader and its library path, say)
set -eu

if [ "$#" -lt 3 ]; then
  echo "usage: $0 MASKS DIR TOOL [ARGUMENT]..." >&2
  exit 2
fi
masks=$1 dir=$2
shift 2

# The report's walk of a mask path (serverreport/mask_entry.h): a component
# that begins with "*" enters every child object, the last one names the
# member to delete or to set, and a path that leads nowhere changes nothing.
# Only what jq and gojq have alike.
for document in settings configuration status data-store; do
  # shellcheck disable=SC2016 # the filter's variables are the tool's
  "$@" --indent 2 --slurpfile masks "$masks" --arg document "$document" '
    def mask($path; $replacement):
      if ($path | length) == 0 then .
      elif ($path[0] | startswith("*")) then
        if type == "object" then map_values(if type == "object" then mask($path[1:]; $replacement) else . end)
        elif type == "array" then map(if type == "object" then mask($path[1:]; $replacement) else . end)
        else . end
      elif type != "object" then .
      elif ($path | length) == 1 then
        if $replacement == null then del(.[$path[0]]) else .[$path[0]] = $replacement end
      elif has($path[0]) then .[$path[0]] |= mask($path[1:]; $replacement)
      else . end;
    reduce ($masks[0][$document] // [])[] as $m (.; mask($m.path; $m.replacement))' \
    "$dir/$document.json"
done
