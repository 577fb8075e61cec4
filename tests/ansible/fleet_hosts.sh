#!/usr/bin/env bash
# Sets up the roots that fleet_test.sh made: in WORK_DIR/host the users, their
# keys, sshd's settings and the installations, then the three copies a, b and
# c of it, each with its own sudo (and c without Python); the same in d, the
# host of another release, where there is one, with a's sudo; the controller
# root gets the key, the hosts' keys as known hosts, the inventory and the
# vars file with the sudo password.
#
# usage: fleet_hosts.sh WORK_DIR SOURCE_DIR
set -euo pipefail
work=$1 source_dir=$2
# shellcheck source=tests/package/scratch_root.sh
source "$source_dir/tests/package/scratch_root.sh"

# The users, their keys, sshd's settings and the installations of a host.
set_up_host() {  # root
  local host=$1
  in_root "$host" useradd --create-home --shell /bin/sh velmar
  in_root "$host" useradd --create-home --shell /bin/sh guest
  in_root "$host" useradd --create-home --shell /bin/sh stuck
  for user in velmar guest stuck; do
    install -d -m 0700 "$host/home/$user/.ssh"
    install -m 0600 "$work/controller_key.pub" "$host/home/$user/.ssh/authorized_keys"
    in_root "$host" chown -R "$user:$user" "/home/$user/.ssh"
  done
  # Key-only logins on the loopback; sshd runs in the foreground and is not
  # started by a service manager, so it needs its directory made here.
  cat >"$host/etc/ssh/sshd_config.d/fleet.conf" <<'EOF'
ListenAddress 127.0.0.1
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin no
UseDNS no
# Every command of stuck's hangs, Ansible's own included.
Match User stuck
  ForceCommand exec sleep 3600
EOF
  install -d -m 0755 "$host/run/sshd"

  # Documents that only root may read: a report without escalation would show
  # headers alone, and exit 0.
  install -d -m 0700 "$host/srv/velmar"
  cp -r "$source_dir/examples/installation" "$host/srv/velmar/sample"
  cp -r "$source_dir/tests/e2e/masks" "$host/srv/velmar/masks"
  rm -f "$host/srv/velmar/masks/expected.out"
  cp -r "$work/big" "$host/srv/velmar/big"
  # A report that writes a line and then never ends.
  cat >"$host/usr/local/bin/hanging-report" <<'EOF'
#!/bin/sh
echo "partial report of a hanging host"
exec sleep 3600
EOF
  chmod 0755 "$host/usr/local/bin/hanging-report"
}
host=$work/host
set_up_host "$host"
other=$work/d
if [[ -d $other ]]; then
  set_up_host "$other"
  echo 'velmar ALL=(ALL:ALL) NOPASSWD: ALL' >"$other/etc/sudoers.d/velmar"
  chmod 0440 "$other/etc/sudoers.d/velmar"
fi

copy_root "$host" "$work/a"
copy_root "$host" "$work/b"
copy_root "$host" "$work/c"
echo 'velmar ALL=(ALL:ALL) NOPASSWD: ALL' >"$work/a/etc/sudoers.d/velmar"
echo 'velmar ALL=(ALL:ALL) ALL' >"$work/b/etc/sudoers.d/velmar"
echo 'velmar:fleet-sudo-password' | in_root "$work/b" chpasswd
echo 'velmar ALL=(ALL:ALL) NOPASSWD: ALL' >"$work/c/etc/sudoers.d/velmar"
chmod 0440 "$work"/[abc]/etc/sudoers.d/velmar
# Every Python of the release, whatever its version: python3.11 on Debian 12,
# python3.13 on 13.
mapfile -t pythons < <(dpkg-query --admindir="$work/c/var/lib/dpkg" -W -f='${Package}\n' 'python3*' |
  grep -E '^python3(\.[0-9]+)?(-minimal)?$')
apt_in_root "$work/c" purge "${pythons[@]}" >/dev/null
! compgen -G "$work/c/usr/bin/python3*" >/dev/null || { echo "fleet_hosts.sh: Python is left in c" >&2; exit 1; }

controller=$work/controller
install -d -m 0700 "$controller/root/.ssh"
install -m 0600 "$work/controller_key" "$controller/root/.ssh/id_ed25519"
host_key=$(cut -d' ' -f1,2 "$host/etc/ssh/ssh_host_ed25519_key.pub")
for port in 2201 2202 2203; do
  echo "[127.0.0.1]:$port $host_key"
done >"$controller/root/.ssh/known_hosts"
if [[ -d $other ]]; then
  echo "[127.0.0.1]:2205 $(cut -d' ' -f1,2 "$other/etc/ssh/ssh_host_ed25519_key.pub")" \
    >>"$controller/root/.ssh/known_hosts"
fi
install -d "$controller/srv/fleet/inventory/host_vars"
cp "$source_dir/tests/ansible/fleet_inventory.yml" "$controller/srv/fleet/inventory/hosts.yml"
# The host of the other release, named after it, gives the sample's report.
if [[ -d $other ]]; then
  suite=$(. "$other/etc/os-release" && echo "$VERSION_CODENAME")
  cat >"$controller/srv/fleet/inventory/other_release.yml" <<EOF
---
all:
  children:
    velmar_servers:
      hosts:
        harbour-$suite:
          ansible_port: 2205
          velmar_report_environment: {VELMAR_IPC_DIR: /srv/velmar/sample}
EOF
fi
cat >"$controller/srv/fleet/inventory/host_vars/pier.yml" <<'EOF'
---
ansible_become_password: fleet-sudo-password
EOF
