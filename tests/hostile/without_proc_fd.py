#!/usr/bin/env python3
"""Without /proc/self/fd no located file can be opened, and every document
is missing. Needs root and a mount namespace, and skips elsewhere.

usage: without_proc_fd.py CASE BINARY
  without_proc_fd BINARY      (as root, with mount namespaces; exits 77 elsewhere)

$REPORT_EMULATOR, when set, is the command that runs the binary (a cross
build under qemu).
"""

import os
import subprocess
import sys
import tempfile

from report_runs import (SETTINGS_HEADER, CONFIGURATION_HEADER, BOTH_HEADERS_ALONE, report_command,
                         failures_of_run, output_differences, check_exact, write, run_cases)

# without_proc_fd: where /proc/self/fd cannot be had (here a tmpfs over /proc,
# in a mount namespace of the report's own), a located file cannot be
# opened, and every document is missing; the report still exits 0 with nothing
# on standard error. The same directory without the namespace shows its
# settings, so that a broken fixture cannot pass for the rule.

IN_OWN_MOUNT_NAMESPACE = ["unshare", "--mount", "--propagation", "private"]


def without_proc_fd(binary):
    if os.geteuid() != 0 or subprocess.run(IN_OWN_MOUNT_NAMESPACE + ["true"],
                                           stderr=subprocess.DEVNULL, check=False).returncode:
        return "it needs root and a mount namespace of its own"
    with open(binary, "rb") as program:
        if b"__asan_init" in program.read():
            return "the sanitizers' runtime cannot end a process without /proc"
    with tempfile.TemporaryDirectory() as documents:
        write(os.path.join(documents, "settings.json"), '{"site": "no proc"}')
        failures = [f"with /proc: {failure}" for failure in check_exact(
            binary, documents,
            SETTINGS_HEADER + '{\n  "site": "no proc"\n}\n' + CONFIGURATION_HEADER)]
        # The shell covers /proc with a file system that holds only
        # /proc/self/exe (the dynamic loader finds the library through it),
        # then becomes the report: neither the report nor the process that
        # opens its documents has a /proc/self/fd.
        command = IN_OWN_MOUNT_NAMESPACE + [
            "sh", "-c", 'mount -t tmpfs none /proc && mkdir /proc/self && '
            'ln -s "$0" /proc/self/exe && exec "$@"', os.path.abspath(binary)
        ] + report_command(binary)
        result = subprocess.run(command, env=dict(os.environ, VELMAR_IPC_DIR=documents),
                                stdin=subprocess.DEVNULL, capture_output=True, check=False)
        failures += [f"without /proc/self/fd: {failure}"
                     for failure in failures_of_run(result.returncode, result.stderr) +
                     output_differences(BOTH_HEADERS_ALONE.encode(), result.stdout)]
        return failures


CASES = {
    "without_proc_fd": lambda args: without_proc_fd(args[0]),
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, __doc__, sys.argv))
