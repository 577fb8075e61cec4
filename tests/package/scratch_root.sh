# shellcheck shell=bash
# Throwaway Debian roots for the package checks, sourced by the scripts
# beside it. A root is made once per run (make_base_root) and copied for each
# case. Its /dev holds the device nodes mmdebstrap made, so nothing of the
# machine's is bound into it. Every command runs in it under a private mount
# and PID namespace with its own /proc (the library opens documents through
# /proc/self/fd): that mount, and whatever a maintainer script mounts or
# leaves running, end with the command and never show in the machine's
# /proc/mounts.

# A root with Essential and apt, of the machine's own release unless the
# caller sets root_suite, its package lists kept so that a case's apt needs
# no update of Debian's archive, and without translations, which every later
# update would fetch. Our packages recommend nothing; the recommendations of
# Debian's libraries (MIME data, icons) only cost time. No terminal is there
# for dpkg's log. apt-utils is what autopkgtest would install first in its
# testbed. mmdebstrap's own chroot mounts stay in the private mount namespace
# it runs in. Further options (more --include) go to mmdebstrap.
make_base_root() {  # directory to create, mmdebstrap options...
  local root=$1
  shift
  unshare --mount --propagation private \
    mmdebstrap --quiet --variant=apt --include=apt-utils --dpkgopt=force-unsafe-io \
    --aptopt='APT::Install-Recommends "false"' --aptopt='Dpkg::Use-Pty "false"' \
    --aptopt='Acquire::Languages "none"' --skip=cleanup/apt/lists "$@" \
    "${root_suite:-$(machine_suite)}" "$root"
}

# The machine's own release: bookworm, trixie.
machine_suite() {
  (. /etc/os-release && echo "$VERSION_CODENAME")
}

in_root() {  # root, command...
  local root=$1
  shift
  unshare --mount --propagation private --pid --fork --kill-child --mount-proc="$root/proc" \
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

# apt in a root, without questions; removals it needs are allowed, so that a
# case sees what apt would do rather than a refusal to ask.
apt_in_root() {  # root, apt-get arguments...
  local root=$1
  shift
  in_root "$root" apt-get -q -y -o Dpkg::Options::=--force-unsafe-io "$@"
}

# Removes a root only once nothing is mounted below it any longer: an rm that
# followed a bind of /dev would delete the machine's own device nodes.
remove_root() {  # root
  local root mounts
  root=$(realpath -e "$1" 2>/dev/null) || return 0
  mounts_below() { awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/mounts; }
  mounts=$(mounts_below | sort -r)
  if [[ -n $mounts ]]; then
    xargs -r -n 1 umount -l <<<"$mounts"
    if [[ -n $(mounts_below) ]]; then
      echo "remove_root: $root still has mounts, left in place:" >&2
      mounts_below >&2
      return 1
    fi
  fi
  rm -rf --one-file-system "$root"
}

# A scratch directory for one check, beside the base root so that copies of
# it stay on the same file system; removed on exit with every root in it.
make_scratch() {  # base root, name
  scratch=$(mktemp -d "$(dirname "$(realpath "$1")")/$2.XXXXXX")
  trap remove_scratch EXIT
}
remove_scratch() {
  local root
  for root in "$scratch"/*/; do
    [[ -d $root ]] && remove_root "$root"
  done
  rm -rf --one-file-system "$scratch"
}

# Copies the base root for one case. cp -a keeps the device nodes, owners and
# links; the copy is on the same file system, so it takes a second.
copy_root() {  # base root, new root
  cp -a "$1" "$2"
}

# A local repository in the root, the way a support team's would be set up:
# the given .deb files, their Packages index and a trusted file: source. Only
# that source is read anew; Debian's package lists came with the base root.
add_repository() {  # root, .deb files...
  local root=$1
  shift
  mkdir -p "$root/srv/velmar-repository"
  cp "$@" "$root/srv/velmar-repository/"
  (cd "$root/srv/velmar-repository" && dpkg-scanpackages --multiversion . 2>/dev/null >Packages)
  echo 'deb [trusted=yes] file:/srv/velmar-repository ./' >"$root/etc/apt/sources.list.d/velmar.list"
  apt_in_root "$root" update -o Dir::Etc::sourcelist=sources.list.d/velmar.list \
    -o Dir::Etc::sourceparts=- -o APT::Get::List-Cleanup=0 >/dev/null
}

# "installed VERSION", "config-files VERSION" and so on; nothing when the
# root has no such package or has forgotten it.
package_state() {  # root, package name
  dpkg-query --admindir="$1/var/lib/dpkg" -W -f='${db:Status-Status} ${Version}\n' "$2" 2>/dev/null |
    grep -v '^not-installed' || true
}

# The given packages of one version repacked under a lower one, the version
# with "~previous1" appended, which sorts before it; exact versions of their
# own in their fields follow. Prints the lower version.
previous_packages() {  # directory to write them to, .deb files of one version...
  local directory=$1 version previous deb unpacked control
  shift
  version=$(dpkg-deb -f "$1" Version)
  previous=$version~previous1
  dpkg --compare-versions "$previous" lt "$version" || return 1
  mkdir -p "$directory"
  unpacked=$directory/unpacked
  for deb in "$@"; do
    rm -rf "$unpacked"
    dpkg-deb -R "$deb" "$unpacked"
    control=$(<"$unpacked/DEBIAN/control")
    control=${control//"Version: $version"/"Version: $previous"}
    control=${control//"(= $version)"/"(= $previous)"}
    printf '%s\n' "$control" >"$unpacked/DEBIAN/control"
    dpkg-deb --root-owner-group -b "$unpacked" "$directory/" >/dev/null
  done
  rm -rf "$unpacked"
  echo "$previous"
}

# A copy of the source tree in the current directory for a package build,
# as clean as a fresh checkout: no build trees, no version control.
copy_tree() {  # destination
  mkdir -p "$1"
  tar -c --exclude-vcs --exclude='./build*' --exclude='./obj-*' --exclude=./.cache \
    --exclude=__pycache__ . | tar -x -C "$1"
}
