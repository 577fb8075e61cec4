#!/usr/bin/env bash
# fleet_test.sh's second half, run in a network namespace of its own: brings
# up the loopback, starts sshd in each host root (its log in WORK_DIR/<root>.sshd.log)
# and a listener that never answers, runs fleet_checks.py and stops them all.
#
# usage: fleet_run.sh WORK_DIR SOURCE_DIR [OTHER_SUITE]
#   OTHER_SUITE  the release of host d, where there is one
set -euo pipefail
work=$1 source_dir=$2 other_suite=${3:-}
ip link set lo up
servers=()
# unshare --fork ignores SIGTERM while it waits; killed, it takes its child,
# the first process of its PID namespace, and with it the whole namespace.
trap '{ kill -KILL "${servers[@]}"; wait; } 2>/dev/null || true' EXIT
hosts=(a:2201 b:2202 c:2203)
[[ -n $other_suite ]] && hosts+=(d:2205)
# Each sshd has a terminal device file system of its own, as a host has, for
# the terminals Ansible asks for; it ends with sshd's mount namespace.
for host in "${hosts[@]}"; do
  root=${host%:*} port=${host#*:}
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --mount --propagation private --pid --fork --kill-child --mount-proc="$work/$root/proc" \
    sh -c 'mount -t devpts -o newinstance,ptmxmode=0666 devpts "$0/dev/pts" &&
      exec chroot "$0" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 \
        /usr/sbin/sshd -D -e -p "$1"' "$work/$root" "$port" >"$work/$root.sshd.log" 2>&1 </dev/null &
  servers+=($!)
done
# The kernel completes the handshake of a socket that listens; nothing ever
# reads from it.
python3 -c '
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 2204))
s.listen(16)
time.sleep(3600)
' </dev/null &
servers+=($!)

for port in "${hosts[@]#*:}" 2204; do
  for _ in $(seq 50); do
    ss -Hltn "sport = :$port" | grep -q . && break
    sleep 0.1
  done
  ss -Hltn "sport = :$port" | grep -q . ||
    { cat "$work"/*.sshd.log; echo "fleet_run.sh: nothing listens on port $port" >&2; exit 1; }
done

python3 "$source_dir/tests/ansible/fleet_checks.py" "$work" "$source_dir" $other_suite
