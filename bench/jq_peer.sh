#!/bin/sh
# The four masked documents of the report, and nothing else, done by jq: a
# yardstick for what a general-purpose JSON tool takes for the same masking.
# Usage: jq_peer.sh DIR   (DIR holds the four documents)
set -eu

if [ "$#" -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir=$1

jq --indent 2 'if type == "object" then del(.mqttPsk) else . end' "$dir/settings.json"

jq --indent 2 '
  def hide_keys:
    if type == "object" then map_values(if type == "object" then .srtpKey = "****" else . end)
    elif type == "array" then map(if type == "object" then .srtpKey = "****" else . end)
    else . end;
  if type == "object" then
    del(.internal)
    | if (.public | type) == "object" and (.public | has("externalSources"))
      then .public.externalSources |= hide_keys else . end
  else . end' "$dir/configuration.json"

jq --indent 2 '.' "$dir/status.json"

jq --indent 2 '
  if type == "object" and (.Orvanthe | type) == "object" then
    del(.Orvanthe.contacts)
    | if (.Orvanthe.analytics | type) == "object" then .Orvanthe.analytics.uid = "****" else . end
  else . end' "$dir/data-store.json"
