#!/usr/bin/env python3
"""The runs of fleet_test.sh and what each must give; see fleet_test.sh for
the hosts. Each run is ansible-playbook velmar.serverreport.collect_reports
in the controller root, with no collections path of its own: the package's
place must be the one Ansible looks in.

  refused   a mistyped variable (a table of them), with -e for every host
            or in the inventory of one host among healthy ones: the run
            stops with its reason before any host is asked (no login in any
            sshd's log) and makes no directory
  check     --check: exit 0, no directory, no host asked
  fleet     every host at -vvv, with a log file: exit 2; the healthy hosts'
            reports and nodocs' headers alone byte for byte, mode 0600, in a
            0700 directory; failed.txt
            naming every other host with its reason, byte for byte; no line
            of any report in the output or the log, as printed, as a JSON
            string or in base64; no copy of a report left on any host; the
            controller's peak memory within a bound over the largest report
  again     the healthy hosts alone into the same directory, twice: the
            first leaves an empty failed.txt, the second changes nothing

With the other release's suite given, host d of that release is one more
healthy host, harbour-<suite>, which gives the sample's report.

usage: fleet_checks.py WORK_DIR SOURCE_DIR [OTHER_SUITE]
"""

import base64
import glob
import json
import os
import re
import subprocess
import sys

from checks import Checks, mode, read

# The reasons of the hosts that give no report, as failed.txt gives them
# (its whitespace folded) on every release of ansible-core; only what comes
# after "unreachable:" and "privilege escalation failed:" is Ansible's.
EXPECTED_FAILED = """\
gone: unreachable: Failed to connect to the host via ssh: ssh: connect to host 127.0.0.1 port 1: Connection refused
hanging: timed out after 6 s
missing: exit status 127: /nonexistent/velmar-serverreport: not found
nodocs: the report holds no document
nopython: python3 not found on the host
nosudo: privilege escalation failed: Missing sudo password
silent: unreachable: Failed to connect to the host via ssh: Connection timed out during banner exchange Connection to 127.0.0.1 port 2204 timed out
stuck: timed out after 4 s
unescalated: ran as uid 1000, not as root: privilege escalation did not happen
wrongpass: privilege escalation failed: Incorrect sudo password
"""

HEALTHY = ("harbour", "hefty", "pier")
# Fetched, and named in failed.txt all the same.
HEADERS_ALONE = ("nodocs",)
HOST_ROOTS = ("a", "b", "c")
ROOT_PATH = "PATH=/usr/sbin:/usr/bin:/sbin:/bin"

# The controller may hold this much beyond the largest report at its peak;
# a fetch that read the report through Ansible's variables held it several
# times over.
MEMORY_MARGIN = 64 * 1024 * 1024


def in_root(root, command, **kwargs):
    """command in root under a private mount and PID namespace; returns its
    exit status."""
    return subprocess.run(
        ["unshare", "--mount", "--propagation", "private", "--pid", "--fork", "--kill-child",
         f"--mount-proc={root}/proc", "chroot", root, "/usr/bin/env", "-i", ROOT_PATH,
         "HOME=/root", "LC_ALL=C.UTF-8", *command], stdin=subprocess.DEVNULL, check=False,
        **kwargs).returncode


# Runs its arguments and writes the peak resident size of the largest of
# their processes to the file named by PEAK_FILE. It runs in the root, a
# small process of its own: a process keeps the peak of the one it was
# forked from across exec, so that measured from here the peak would be
# this script's.
PEAK_WRAPPER = """
import os, resource, subprocess, sys
status = subprocess.call(sys.argv[1:])
with open(os.environ.pop("PEAK_FILE"), "w") as f:
    print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024, file=f)
sys.exit(status)
"""


class Controller:
    def __init__(self, work):
        self.root = f"{work}/controller"
        self.work = work

    def play(self, name, directory, *args, log=None):
        """ansible-playbook in /srv/fleet/<directory>; its output is kept in
        WORK_DIR/<name>.out. Returns (status, output, peak bytes)."""
        os.makedirs(f"{self.root}/srv/fleet/{directory}", exist_ok=True)
        environment = ["ANSIBLE_NOCOLOR=1"]
        if log:
            environment.append(f"ANSIBLE_LOG_PATH=/srv/fleet/{log}")
        output_path = f"{self.work}/{name}.out"
        with open(output_path, "wb") as output:
            status = in_root(
                self.root, [*environment, f"PEAK_FILE=/srv/fleet/{name}.peak", "sh", "-c",
                            'cd "/srv/fleet/$0" && exec python3 -c "$@"', directory,
                            PEAK_WRAPPER, "ansible-playbook", "velmar.serverreport.collect_reports",
                            "-i", "/srv/fleet/inventory", *args],
                stdout=output, stderr=subprocess.STDOUT)
        with open(output_path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        with open(self.path(f"{name}.peak"), encoding="utf-8") as f:
            return status, text, int(f.read())

    def path(self, relative):
        return f"{self.root}/srv/fleet/{relative}"


def logins(work):
    return sum(read(f"{work}/{root}.sshd.log").count(b"Accepted publickey")
               for root in HOST_ROOTS)


def report_copies(work):
    """Files on the hosts, outside the installations, that hold a report."""
    found = []
    for root in HOST_ROOTS:
        for top in ("tmp", "var/tmp", "home", "root"):
            for directory, _, names in os.walk(f"{work}/{root}/{top}"):
                for name in names:
                    path = f"{directory}/{name}"
                    if os.path.isfile(path) and not os.path.islink(path) and (
                            b"----- Velmar Settings -----" in read(path) or
                            b"partial report of a hanging host" in read(path)):
                        found.append(path)
    return found


def report_lines(report):
    """The report's lines long enough to mean something: "}," shows anywhere."""
    return {line.strip() for line in report.decode().splitlines() if len(line.strip()) >= 12}


def leaked_lines(text, reports):
    """Lines of the reports in text, as printed or inside a JSON string, and
    base64 runs in text that decode to a piece of a report. A report of
    more than a megabyte is looked for as whole lines of text alone."""
    pieces = set()
    for piece in re.split(r"\n|\\r\\n|\\n|\\r", text):
        pieces.add(piece.strip())
    leaked = []
    for report in reports:
        for line in report_lines(report):
            escaped = json.dumps(line)[1:-1]
            if line in pieces or escaped in pieces or (
                    len(report) < 1_000_000 and (line in text or escaped in text)):
                leaked.append(line)
    for run in re.findall(r"[A-Za-z0-9+/]{32,}={0,2}", text):
        for start in range(4):
            chunk = run[start:]
            chunk = chunk[:len(chunk) // 4 * 4]
            try:
                decoded = base64.b64decode(chunk)
            except ValueError:
                continue
            if len(decoded) >= 24 and any(decoded[1:-1] in report for report in reports):
                leaked.append(f"base64 {run[:40]}...")
                break
    return leaked


def recap(output):
    """host: {'ok': n, 'changed': n, ...} from the play's recap."""
    hosts = {}
    for host, counts in re.findall(r"^(\S+)\s+:\s+((?:\w+=\d+\s*)+)$", output, re.M):
        hosts[host] = {k: int(v) for k, v in re.findall(r"(\w+)=(\d+)", counts)}
    return hosts


def check_refused(controller, work, checks):
    # With -e for every host, or, where one host is named, for that host
    # alone in an inventory of its own, beside harbour and pier.
    cases = (
        ("a text of name=value", {"velmar_report_environment": "VELMAR_IPC_DIR=/srv/velmar/sample"},
         None),
        ("a JSON text", {"velmar_report_environment": '{"VELMAR_IPC_DIR": "/srv/velmar/sample"}'},
         None),
        ("a list", {"velmar_report_environment": ["VELMAR_IPC_DIR=/srv/velmar/sample"]}, None),
        ("a number as a value", {"velmar_report_environment": {"VELMAR_IPC_DIR": 7}}, None),
        ("a timeout of no seconds", {"velmar_report_timeout": 0}, None),
        # The role's own check refuses it on that host alone, and the others
        # would go on without it.
        ("one host's timeout of words", {"velmar_report_timeout": "a minute"}, "misfit"),
    )
    for number, (label, extra, host) in enumerate(cases):
        before = logins(work)
        if host:
            inventory = f"refused-{number}.json"
            with open(controller.path(inventory), "w", encoding="utf-8") as f:
                json.dump({"velmar_servers": {"hosts": {host: dict(extra, ansible_port=2201)}}}, f)
            args = ("-i", f"/srv/fleet/{inventory}", "--limit", f"harbour,pier,{host}")
        else:
            args = ("--limit", "harbour,pier", "-e", json.dumps(extra))
        status, output, _ = controller.play(f"refused-{number}", f"refused-{number}", *args)
        # Where every host's variables fail the role's own check, the play
        # ends there; where some pass, the role stops them all.
        checks.require(status != 0 and ("no host was asked" in output or
                                        "Validation of arguments failed" in output),
                       f"{label}: the run was not refused (exit {status}):\n{output[-3000:]}")
        checks.require(logins(work) == before, f"{label}: a host was asked")
        checks.require(os.listdir(controller.path(f"refused-{number}")) == [],
                       f"{label}: the run made {os.listdir(controller.path(f'refused-{number}'))}")


def check_check_mode(controller, work, checks):
    before = logins(work)
    status, output, _ = controller.play("check", "check", "--check")
    checks.require(status == 0, f"--check exited with {status}:\n{output[-3000:]}")
    checks.require(os.listdir(controller.path("check")) == [],
                   f"--check made {os.listdir(controller.path('check'))}")
    checks.require(logins(work) == before, "--check asked a host")


def check_fleet(controller, work, checks, expected):
    status, output, peak = controller.play("fleet", "fleet", "-vvv", log="fleet.log")
    checks.require(status == 2, f"the fleet's run exited with {status}, expected 2")
    directories = glob.glob(controller.path("fleet/velmar-reports-*"))
    if not checks.require(len(directories) == 1, f"report directories: {directories}"):
        return None, output
    directory = directories[0]
    checks.require(mode(directory) == 0o700, f"{directory} has mode {mode(directory):o}")
    names = sorted(os.listdir(directory))
    wanted = sorted(["failed.txt"] + [f"{host}.txt" for host in HEALTHY + HEADERS_ALONE])
    checks.require(names == wanted, f"{directory} holds {names}, expected {wanted}")
    for host in HEALTHY + HEADERS_ALONE:
        path = f"{directory}/{host}.txt"
        if checks.require(os.path.isfile(path), f"{path} is missing"):
            checks.require(read(path) == expected[host], f"{path} is not the report of {host}")
            checks.require(mode(path) == 0o600, f"{path} has mode {mode(path):o}")
    failed = f"{directory}/failed.txt"
    if checks.require(os.path.isfile(failed), f"{failed} is missing"):
        checks.require(mode(failed) == 0o600, f"{failed} has mode {mode(failed):o}")
        checks.require(read(failed).decode() == EXPECTED_FAILED,
                       f"failed.txt is not as expected:\n{read(failed).decode()}")

    log = controller.path("fleet.log")
    if checks.require(os.path.isfile(log) and os.path.getsize(log) > 0, "no log was written"):
        for label, text in (("output", output), ("log", read(log).decode(errors="replace"))):
            leaked = leaked_lines(text, list(expected.values()))
            checks.require(not leaked, f"the {label} at -vvv shows lines of a report: {leaked[:5]}")
    copies = report_copies(work)
    checks.require(not copies, f"copies of a report are left on the hosts: {copies}")

    largest = max(len(report) for report in expected.values())
    print(f"fleet_checks.py: the controller's peak was {peak / 1e6:.1f} MB for a largest "
          f"report of {largest / 1e6:.1f} MB")
    checks.require(peak < largest + MEMORY_MARGIN,
                   f"the controller's peak of {peak / 1e6:.1f} MB is beyond the largest report's "
                   f"{largest / 1e6:.1f} MB and {MEMORY_MARGIN / 1e6:.0f} MB")
    return directory, output


def check_again(controller, checks, directory, expected):
    limit = ("--limit", ",".join(HEALTHY))
    status, output, peak = controller.play("again-1", "fleet", *limit)
    checks.require(status == 0, f"the healthy hosts' run exited with {status}:\n{output[-3000:]}")
    # The reports are already there: nothing is transferred.
    print(f"fleet_checks.py: the controller's peak was {peak / 1e6:.1f} MB where no report "
          f"was fetched")
    failed = f"{directory}/failed.txt"
    checks.require(os.path.isfile(failed) and read(failed) == b"",
                   "failed.txt is not empty after a run where every host gave its report")
    status, output, _ = controller.play("again-2", "fleet", *limit)
    checks.require(status == 0, f"the second healthy run exited with {status}")
    changed = {host: counts.get("changed") for host, counts in recap(output).items()}
    checks.require(changed == dict.fromkeys(HEALTHY, 0),
                   f"a run with the same reports changed something: {changed}")
    for host in HEALTHY:
        checks.require(read(f"{directory}/{host}.txt") == expected[host],
                       f"the report of {host} changed")


def main():
    global HEALTHY, HOST_ROOTS  # pylint: disable=global-statement
    work, source = sys.argv[1], sys.argv[2]
    other_suite = sys.argv[3] if len(sys.argv) > 3 else None
    if other_suite:
        HEALTHY += (f"harbour-{other_suite}",)
        HOST_ROOTS += ("d",)
    checks = Checks("fleet_checks.py")
    controller = Controller(work)
    expected = {"harbour": read(f"{source}/tests/sample.out"),
                "pier": read(f"{source}/tests/e2e/masks/expected.out"),
                "nodocs": read(f"{source}/tests/e2e/no_documents/expected.out")}
    with open(f"{work}/hefty.expected", "wb") as f:
        status = in_root(f"{work}/a", ["VELMAR_IPC_DIR=/srv/velmar/big", "velmar-serverreport"],
                            stdout=f)
    if status != 0:
        print("fleet_checks.py: the large report does not run on host a")
        return 1
    expected["hefty"] = read(f"{work}/hefty.expected")
    if other_suite:
        expected[f"harbour-{other_suite}"] = expected["harbour"]

    print(f"fleet_checks.py: healthy hosts {', '.join(HEALTHY)}")
    check_refused(controller, work, checks)
    check_check_mode(controller, work, checks)
    directory, output = check_fleet(controller, work, checks, expected)
    if directory:
        check_again(controller, checks, directory, expected)

    return checks.finish(output)


if __name__ == "__main__":
    sys.exit(main())
