#!/usr/bin/env python3
"""The collection's playbook, linted and run by ansible-playbook on local hosts.

One run, limited to the group, against an inventory of local hosts
(ansible_connection=local, with privilege escalation through sudo even as
root), from a scratch controller directory whose default report directory
holds files of an earlier run:

  harbour    the report of examples/installation
  pier       the report of tests/e2e/masks, through a wrapper that notes
             where its standard output goes and then runs the report
  missing    a command path that does not exist
  failing    a command that writes part of a report, two lines on standard
             error and exits 1; its directory is set for the host alone, as
             a path relative to the controller's current directory
  gone       ssh to a closed port on 127.0.0.1: unreachable
  empty      the report of an empty directory of documents: section headers
             alone, and exit status 0
  hanging    a report that notes its process and never ends, with a
             timeout of 2 s
  bystander  in another group, never asked

Requires: exit status 2; the three reports byte for byte, mode 0600, where an
earlier 0644 file stood; no file for the others, the stale one removed; each
directory's failed.txt naming its failed hosts with their reasons, empty
among them; the temporary directories root's alone and removed; no process
of the hanging report left running; no line of
any report in Ansible's output at -v, which shows every task's result; and
ansible-lint, strict, on its production profile, finding nothing.

Then harbour and pier alone into the same directory: exit status 0, and the
failed.txt of the first run, which named four hosts, replaced by an empty
one.

usage: collect_reports_test.py SOURCE_DIR BINARY
Exits 77, a skip, where it cannot escalate.
"""

import datetime
import json
import os
import re
import signal
import subprocess
import sys
import tempfile

from checks import Checks, mode, read

PARTIAL_MARKER = "partial-report-8c41f0d2"
SKIPPED = 77  # the ansible stage's skip status

# Notes the mode and owner of its standard output's file and of the
# directory around it, then runs the report.
RECORDING_REPORT = """#!/bin/sh
report=$(readlink /proc/$$/fd/1)
{
  echo "$report"
  stat -c '%a %u' "$report" "${report%/*}"
} >"$RECORD"
exec "$REPORT"
"""

# A report that fails the way velmar-serverreport fails on a full disk,
# with a second line no report writes.
FAILING_REPORT = f"""#!/bin/sh
report=$(readlink /proc/$$/fd/1)
echo "$report" >"$RECORD"
echo "{PARTIAL_MARKER}"
echo "velmar-serverreport: write error: No space left on device" >&2
echo "a second line that failed.txt leaves out" >&2
exit 1
"""

# A report that never ends. Its process is the one to be gone after the
# run: Ansible's own timeout would end the task and leave it running.
HANGING_REPORT = """#!/bin/sh
echo $$ >"$RECORD"
echo "partial report of a hanging host"
exec sleep 3600
"""


def write_script(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, 0o755)


def inventory(source, binary, scratch):
    local = {"ansible_connection": "local"}
    return {
        "all": {
            "vars": {"ansible_python_interpreter": "auto_silent"},
            "children": {
                "velmar_servers": {
                    "vars": {"velmar_report_command": binary},
                    "hosts": {
                        "harbour": dict(local, velmar_report_environment={
                            "VELMAR_IPC_DIR": f"{source}/examples/installation"}),
                        "pier": dict(local, velmar_report_command=f"{scratch}/recording-report",
                                     velmar_report_environment={
                                         "VELMAR_IPC_DIR": f"{source}/tests/e2e/masks",
                                         "RECORD": f"{scratch}/pier.record",
                                         "REPORT": binary}),
                        "missing": dict(local,
                                        velmar_report_command="/nonexistent/velmar-serverreport"),
                        "failing": dict(local, velmar_report_command=f"{scratch}/failing-report",
                                        velmar_report_environment={
                                            "RECORD": f"{scratch}/failing.record"},
                                        velmar_report_dest="elsewhere"),
                        "gone": {"ansible_connection": "ssh", "ansible_host": "127.0.0.1",
                                 "ansible_port": 1},
                        "empty": dict(local, velmar_report_environment={
                            "VELMAR_IPC_DIR": f"{scratch}/no-documents"}),
                        "hanging": dict(local, velmar_report_command=f"{scratch}/hanging-report",
                                        velmar_report_environment={
                                            "RECORD": f"{scratch}/hanging.record"},
                                        velmar_report_timeout=2),
                    },
                },
                "others": {"hosts": {"bystander": dict(local)}},
            },
        }
    }


def ansible_environment(source, scratch):
    config = f"{scratch}/ansible.cfg"
    open(config, "w", encoding="utf-8").close()
    environment = {k: v for k, v in os.environ.items() if not k.startswith("ANSIBLE_")}
    environment.update({
        "HOME": f"{scratch}/home",
        "ANSIBLE_CONFIG": config,  # none of the machine's own settings
        "ANSIBLE_COLLECTIONS_PATH": source,  # the collection of the tree, not one installed
        "ANSIBLE_LOCAL_TEMP": f"{scratch}/local-tmp",
        "ANSIBLE_REMOTE_TEMP": f"{scratch}/remote-tmp",
        # The hosts are the controller's own user; without this Ansible
        # would skip sudo, and the test would not escalate as a fleet does.
        "ANSIBLE_BECOME_ALLOW_SAME_USER": "true",
        "ANSIBLE_NOCOLOR": "1",
    })
    os.makedirs(environment["HOME"])
    return environment


def report_lines_in(output, reports):
    """The lines of the reports that show in the output, as printed or as
    JSON strings print them; lines of a few characters, such as "}," would
    show anywhere."""
    found = []
    for report in reports:
        for line in report.decode().splitlines():
            text = line.strip()
            if len(text) < 12:
                continue
            if text in output or json.dumps(text)[1:-1] in output:
                found.append(text)
    return found


# What each directory's failed.txt must say of each host, as patterns of
# the whole line: the collection's own words, whatever the release of
# ansible-core words its messages with.
FAILED_LINES = {
    "default": [
        ("empty", r"empty: the report holds no document"),
        ("gone", r"gone: unreachable: (?!Task failed)\S.*127\.0\.0\.1.*"),
        ("hanging", r"hanging: timed out after 2 s"),
        ("missing", r"missing: exit status 127: \S*/nonexistent/velmar-serverreport: not found"),
    ],
    "elsewhere": [
        ("failing",
         r"failing: exit status 1: velmar-serverreport: write error: No space left on device"),
    ],
}


def failed_lines_wrong(lines, expected):
    """What is wrong with failed.txt's lines against [(host, pattern)]."""
    if len(lines) != len(expected):
        return f"{len(lines)} lines, expected {len(expected)}: {lines}"
    wrong = [f"{line!r} is not {pattern!r}" for line, (_, pattern) in zip(lines, expected)
             if not re.fullmatch(pattern, line)]
    return "; ".join(wrong)


def hanging_process(pid):
    """The command line of the hanging report's process where it still runs,
    as a process of another program may have taken its number since."""
    try:
        command = read(f"/proc/{pid}/cmdline").rstrip(b"\0").split(b"\0")
    except OSError:
        return None
    if command[:2] != [b"sleep", b"3600"]:
        return None
    return " ".join(part.decode() for part in command)


def play(environment, inventory_path, controller, *limit):
    """ansible-playbook at -v, limited to the given hosts, from controller:
    the completed process, its output merged."""
    return subprocess.run(
        ["ansible-playbook", "-v", "-i", inventory_path, "--limit", ",".join(limit),
         "velmar.serverreport.collect_reports"],
        cwd=controller, env=environment, stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)


def main():
    source = os.path.abspath(sys.argv[1])
    binary = os.path.abspath(sys.argv[2])
    collection = f"{source}/ansible_collections/velmar/serverreport"
    sample = read(f"{source}/tests/sample.out")
    masks = read(f"{source}/tests/e2e/masks/expected.out")
    no_documents = read(f"{source}/tests/e2e/no_documents/expected.out")
    checks = Checks("collect_reports_test.py")
    if os.geteuid() != 0 and subprocess.run(["sudo", "-n", "true"], check=False,
                                            capture_output=True).returncode != 0:
        print("collect_reports_test.py: skipped: the playbook escalates with sudo: run as root, "
              "or where sudo needs no password")
        return SKIPPED

    with tempfile.TemporaryDirectory() as scratch:
        environment = ansible_environment(source, scratch)
        write_script(f"{scratch}/recording-report", RECORDING_REPORT)
        write_script(f"{scratch}/failing-report", FAILING_REPORT)
        write_script(f"{scratch}/hanging-report", HANGING_REPORT)
        os.makedirs(f"{scratch}/no-documents")
        inventory_path = f"{scratch}/inventory.json"
        with open(inventory_path, "w", encoding="utf-8") as f:
            json.dump(inventory(source, binary, scratch), f)

        # The fetched files must not owe their mode to the caller's umask.
        os.umask(0o022)
        controller = f"{scratch}/controller"
        days = [datetime.date.today().isoformat()]
        earlier = f"{controller}/velmar-reports-{days[0]}"
        os.makedirs(earlier)
        for name in ("harbour.txt", "missing.txt"):
            with open(f"{earlier}/{name}", "w", encoding="utf-8") as f:
                f.write("a report of an earlier run\n")

        # From the source tree, with the collection on the collections path:
        # ansible-lint passes over files outside the directory it takes for
        # the project and says so only in its count, and resolves the role
        # the playbook names only on that path.
        lint = subprocess.Popen(
            ["ansible-lint", "--offline", "--strict", "--profile", "production", "--nocolor",
             os.path.relpath(collection, source)], cwd=source, env=environment, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        # Limited to the group, as an operator limits a run: what the play
        # does on the controller must not wait for localhost to be in it.
        first = play(environment, inventory_path, controller, "velmar_servers")
        lint_output = lint.communicate(timeout=120)[0]
        days.append(datetime.date.today().isoformat())

        linted = re.search(r"0 failure\(s\), 0 warning\(s\) on (\d+) files", lint_output)
        yaml_files = sum(name.endswith(".yml") for _, _, names in os.walk(collection)
                         for name in names)
        checks.require(
            lint.returncode == 0 and linted and int(linted.group(1)) >= yaml_files,
            f"ansible-lint exited with {lint.returncode}, or passed over some of the "
            f"{yaml_files} YAML files:\n{lint_output}")
        checks.require(first.returncode == 2,
                       f"ansible-playbook exited with {first.returncode}, expected 2")

        default_dirs = [f"{controller}/velmar-reports-{day}" for day in days]
        default_dir = next((d for d in default_dirs if os.path.isfile(f"{d}/harbour.txt")),
                           default_dirs[0])
        directories = {"default": default_dir, "elsewhere": f"{controller}/elsewhere"}

        # A report of headers alone is kept, though it counts as none.
        reports = (("harbour", sample), ("pier", masks), ("empty", no_documents))
        for name, expected in reports:
            path = f"{default_dir}/{name}.txt"
            if checks.require(os.path.isfile(path), f"{path} is missing"):
                checks.require(read(path) == expected, f"{path} is not the report of {name}")
                checks.require(mode(path) == 0o600, f"{path} has mode {mode(path):o}")

        for key, names in (("default", ["empty.txt", "failed.txt", "harbour.txt", "pier.txt"]),
                           ("elsewhere", ["failed.txt"])):
            directory = directories[key]
            found = sorted(os.listdir(directory)) if os.path.isdir(directory) else []
            checks.require(found == names, f"{directory} holds {found}, expected {names}")

        for key, expected in FAILED_LINES.items():
            path = f"{directories[key]}/failed.txt"
            if checks.require(os.path.isfile(path), f"{path} is missing"):
                checks.require(mode(path) == 0o600, f"{path} has mode {mode(path):o}")
                wrong = failed_lines_wrong(read(path).decode().splitlines(), expected)
                checks.require(not wrong, f"{path}: {wrong}")

        # The run's temporary directories: root's alone while the report
        # runs, gone afterwards, on success and on failure alike.
        try:
            record = read(f"{scratch}/pier.record").decode().split("\n")
            pier_file, file_status, dir_status = record[:3]
            failing_file = read(f"{scratch}/failing.record").decode().strip()
        except (OSError, ValueError) as error:
            checks.require(False, f"the wrapped commands left no record: {error}")
        else:
            checks.require(file_status == "600 0" and dir_status == "700 0",
                           f"the report's file and directory had mode and owner "
                           f"{file_status!r} and {dir_status!r}, expected '600 0' and '700 0'")
            for report_file in (pier_file, failing_file):
                checks.require(not os.path.exists(os.path.dirname(report_file)),
                               f"{os.path.dirname(report_file)} is left on the host")

        try:
            hanging_pid = int(read(f"{scratch}/hanging.record"))
        except (OSError, ValueError) as error:
            checks.require(False, f"the hanging report left no record: {error}")
        else:
            left = hanging_process(hanging_pid)
            if not checks.require(not left, f"the hanging report is left running: {left}"):
                os.kill(hanging_pid, signal.SIGKILL)

        leaked = report_lines_in(first.stdout, [sample, masks, PARTIAL_MARKER.encode()])
        checks.require(not leaked, f"Ansible's output shows lines of a report: {leaked[:5]}")

        # Every host gives its report: the failed.txt that named four hosts
        # is written again, without a byte.
        second = play(environment, inventory_path, controller, "harbour", "pier")
        checks.require(second.returncode == 0,
                       f"a run where every host gave its report exited with {second.returncode}:"
                       f"\n{second.stdout[-5000:]}")
        failed = f"{default_dir}/failed.txt"
        checks.require(os.path.isfile(failed) and read(failed) == b"",
                       f"{failed} is not empty after a run where every host gave its report: "
                       f"{read(failed) if os.path.isfile(failed) else 'missing'}")

        return checks.finish(first.stdout + second.stdout)


if __name__ == "__main__":
    sys.exit(main())
