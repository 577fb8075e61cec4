#!/usr/bin/env bash
# Runs a command in a fresh minbase root of a Debian release, on a copy of
# the tree, as a support engineer's new machine would: root's home 0700 with
# the checkout in it, "/" a mount point, its own /proc, /sys, /dev, /run and
# /tmp. Nothing else of the machine's is there; the command installs what it
# needs from Debian's archive itself. The root is made anew each run and
# left in WORK_DIR for a look after a failure.
#
# usage: fresh_root.sh SUITE WORK_DIR COMMAND...   (the command runs in the copy)
set -euo pipefail
suite=$1 work=$2
shift 2
source_dir=$(pwd)
# shellcheck source=tests/package/scratch_root.sh
source "$source_dir/tests/package/scratch_root.sh"

root=$work/root
remove_root "$root"
mkdir -p "$work"
unshare --mount --propagation private \
  mmdebstrap --quiet --variant=minbase --include=ca-certificates \
  --aptopt='Acquire::Languages "none"' "$suite" "$root"
install -d -m 0700 "$root/root"
(cd "$source_dir" && copy_tree "$root/root/src tree")

# The mounts live in a private namespace and end with the command.
unshare --mount --propagation private --pid --fork --kill-child /bin/bash -euo pipefail -c '
  root=$1
  shift
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/run"
  mount -t tmpfs tmpfs "$root/tmp"
  exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LC_ALL=C.UTF-8 TERM=dumb ${CI:+CI=$CI} ${FUZZ_SECONDS:+FUZZ_SECONDS=$FUZZ_SECONDS} \
    /bin/bash -c "cd \"/root/src tree\" && exec \"\$@\"" bash "$@"
' bash "$root" "$@"
