#!/bin/bash
# Root's reading rule against writers that the mode bits do not show, with
# throwaway users whose ids all differ (no account needed): a server user S
# and an ordinary user U.
#   - a root:root 0755 directory whose ACL lets S write: S renames root's own
#     link to root's 0600 file into settings.json; the settings are missing;
#   - U with CAP_DAC_READ_SEARCH as an ambient capability, over S's link to
#     that file: missing;
#   - root's own link in a directory only root writes, out to a root file
#     elsewhere: shown;
#   - the configuration replaced by rename in a loop by S while reports run:
#     every report has its Sources section.
#
# usage: reading_rule.sh BINARY LIBRARY DOCUMENTS_DIR
# Exits 77 (skipped) where it is not run by root, and, once every other case
# has passed, names a case this machine cannot make.
set -u
binary=$1 library=$2 documents=$3
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: the cases need root, and users to make"
  exit 77
fi
scratch=$(mktemp -d)
writer=
cleanup() {
  [[ -n $writer ]] && kill "$writer" 2>/dev/null && wait "$writer" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
chmod 755 "$scratch"
base=$((50000 + RANDOM % 10000))
server_uid=$base server_gid=$((base + 1)) user_uid=$((base + 2)) user_gid=$((base + 3))
as_server=(setpriv --reuid "$server_uid" --regid "$server_gid" --clear-groups)

secret=ROOT-ONLY-7d3b
mkdir "$scratch/private"
printf '{"secret": "%s"}\n' "$secret" >"$scratch/private/secret.json"
printf '{"site": "root'"'"'s own"}\n' >"$scratch/private/shown.json"
chmod 600 "$scratch/private/secret.json" "$scratch/private/shown.json"

failed=0 unmade=()
settings_header=$'\n----- Velmar Settings -----\n\n'
configuration_header=$'\n----- Velmar Configuration -----\n\n'
# description, documents, expected report, then the command that runs it
expect_report() {
  local description=$1 dir=$2 expected=$3
  shift 3
  # shellcheck disable=SC2086  # the emulator is a command with its options
  "$@" env VELMAR_IPC_DIR="$dir" ${REPORT_EMULATOR:-} "$binary" >"$scratch/out" 2>"$scratch/err" \
    </dev/null
  local status=$?
  [[ $status -eq 0 && ! -s $scratch/err ]] ||
    { echo "$description: exit $status, $(head -c 300 "$scratch/err")"; failed=1; }
  grep -qF "$secret" "$scratch/out" && { echo "$description: root's file was shown"; failed=1; }
  [[ $(<"$scratch/out") == "$expected" ]] ||
    { echo "$description: the report was '$(head -c 300 "$scratch/out")'"; failed=1; }
}
nothing=$settings_header$configuration_header
# $(<file) drops the last newlines, as the comparison does.
nothing=${nothing%$'\n\n'}

# The ACL: the mode says root alone writes; the access ACL lets S write too.
acl=$scratch/acl
mkdir "$acl"
chmod 755 "$acl"
ln -s "$scratch/private/secret.json" "$acl/secret-link"
if python3 - "$acl" "$server_uid" <<'PYEOF'
import struct, sys
# version 2, then (tag, permissions, id): the owner, S, the owning group,
# the mask, everyone else
entries = [(0x01, 7, 0xFFFFFFFF), (0x02, 7, int(sys.argv[2])), (0x04, 5, 0xFFFFFFFF),
           (0x10, 7, 0xFFFFFFFF), (0x20, 5, 0xFFFFFFFF)]
value = struct.pack("<I", 2) + b"".join(struct.pack("<HHI", *entry) for entry in entries)
import os
os.setxattr(sys.argv[1], "system.posix_acl_access", value)
PYEOF
then
  if "${as_server[@]}" mv "$acl/secret-link" "$acl/settings.json" 2>/dev/null; then
    expect_report "a directory whose ACL lets the server user write" "$acl" "$nothing"
  else
    unmade+=("the ACL case: the server user could not rename in the directory its ACL names")
  fi
else
  unmade+=("the ACL case: the file system under $scratch keeps no ACL")
fi

# A capability that reads past permissions, held by an ordinary user.
copy=$scratch/copy
mkdir -p "$copy/lib"
cp "$binary" "$copy/velmar-serverreport"
cp -L "$library" "$copy/lib/libvelmarutils.so.0"
chmod -R a+rX "$copy"
served=$scratch/served
mkdir "$served"
chown "$server_uid:$server_gid" "$served"
"${as_server[@]}" ln -s "$scratch/private/secret.json" "$served/settings.json"
with_capability=(setpriv --reuid "$user_uid" --regid "$user_gid" --clear-groups
  --inh-caps +dac_read_search --ambient-caps +dac_read_search)
if "${with_capability[@]}" cat "$scratch/private/secret.json" >/dev/null 2>&1; then
  binary_before=$binary
  binary=$copy/velmar-serverreport
  expect_report "an ordinary user with CAP_DAC_READ_SEARCH" "$served" "$nothing" \
    "${with_capability[@]}" env LD_LIBRARY_PATH="$copy/lib"
  binary=$binary_before
else
  unmade+=("the capability case: setpriv could not give the user an ambient capability")
fi

# Root's own link, where only root can change the path: root's file shows.
own=$scratch/own
mkdir "$own"
chmod 755 "$own"
ln -s "$scratch/private/shown.json" "$own/settings.json"
expect_report "root's own link to a root file elsewhere" "$own" \
  "${settings_header}{
  \"site\": \"root's own\"
}
${configuration_header%$'\n\n'}"

# The configuration replaced by rename again and again: every fetch opens a
# whole file, so every report has its Sources section.
renamed=$scratch/renamed
cp -r "$documents" "$renamed"
chown -R "$server_uid:$server_gid" "$renamed"
"${as_server[@]}" bash -c 'cd "$1" && cp configuration.json kept &&
  while :; do cp kept next && mv -f next configuration.json; done' sh "$renamed" &
writer=$!
runs=300
[[ -n ${REPORT_EMULATOR:-} ]] && runs=50
without_sources=0
for ((run = 0; run < runs; ++run)); do
  # shellcheck disable=SC2086  # the emulator is a command with its options
  VELMAR_IPC_DIR=$renamed ${REPORT_EMULATOR:-} "$binary" >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
  if [[ $status -ne 0 || -s $scratch/err ]] || ! grep -q '^Sources on the device with ip: ' "$scratch/out"; then
    ((++without_sources))
    [[ $without_sources -eq 1 ]] &&
      echo "replaced by rename: exit $status, $(head -c 200 "$scratch/err"), first report without its Sources"
  fi
done
kill "$writer" 2>/dev/null
wait "$writer" 2>/dev/null
writer=
[[ $without_sources -eq 0 ]] || { echo "replaced by rename: $without_sources of $runs reports without their Sources"; failed=1; }
echo "replaced by rename: $runs reports checked"

[[ $failed -ne 0 ]] && exit 1
if [[ ${#unmade[@]} -gt 0 ]]; then
  for reason in "${unmade[@]}"; do echo "skipped: $reason"; done
  exit 77
fi
exit 0
