# shellcheck shell=bash
# A fresh minbase root of a Debian release, as a support engineer's new
# machine is: nothing but Essential, apt and the archive's keys, the tree
# copied into root's 0700 home at a path with a blank, "/" a mount point,
# and its own /proc, /sys, /dev, /run and /tmp while a command runs. Whatever
# the command needs it installs from Debian's archive itself. Sourced by
# scripts/test, after tests/package/scratch_root.sh.

# The tree's copy in the root, as the root sees it.
fresh_tree="/root/src tree"

make_fresh_root() {  # suite, root
  remove_root "$2"
  unshare --mount --propagation private \
    mmdebstrap --quiet --variant=minbase --include=ca-certificates \
    --aptopt='Acquire::Languages "none"' "$1" "$2"
  install -d -m 0700 "$2/root"
  copy_tree "$2$fresh_tree"
}

# The mounts live in a namespace of their own and end with the command.
in_fresh_root() {  # root, command...
  local root=$1
  shift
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
      LC_ALL=C.UTF-8 ${CI:+CI=$CI} ${FUZZ_SECONDS:+FUZZ_SECONDS=$FUZZ_SECONDS} "$@"
  ' bash "$root" "$@"
}
