#!/usr/bin/env python3
"""Where the kernel refuses to switch the file-system user, the document is
missing, never opened as root. Needs root and user namespaces, and skips
elsewhere.

usage: refused_switch.py CASE BINARY
  refused_switch BINARY       (as root, with user namespaces; exits 77 elsewhere)

$REPORT_EMULATOR, when set, is the command that runs the binary (a cross
build under qemu).
"""

import ctypes
import os
import sys
import tempfile

from report_runs import (report_command, failures_of_run, output_differences, write,
                         expected_report, run_cases)

# refused_switch: where the kernel will not switch the file-system user, the
# document is missing, never opened as root. The report runs as root of a
# user namespace that maps every user and group of ours to itself but the
# kernel's overflow uid, 65534, so that setgroups() and setfsgid() succeed
# and setfsuid() to the writer, a link's owner shown there as that uid,
# fails. The document is root's own file behind that link, which root of the
# namespace could read. A file that root alone can change shows beside it,
# so that a report that reads nothing cannot pass. Everything else, the
# checkout too, is its owner's in the namespace as outside it.

CLONE_NEWUSER = 0x10000000


def run_in_user_namespace(command, environment, uid_map, gid_map):
    """Runs command as root of a new user namespace with the given maps;
    returns (exit status, standard error, standard output), or a text that
    says why no such namespace can be made here. A child that ends before
    it says whether it could is a failure, raised."""
    ready_read, ready_write = os.pipe()
    go_read, go_write = os.pipe()
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        pid = os.fork()
        if pid == 0:
            try:
                os.close(ready_read)
                os.close(go_write)
                libc = ctypes.CDLL(None, use_errno=True)
                if libc.unshare(CLONE_NEWUSER) != 0:
                    os.write(ready_write, os.strerror(ctypes.get_errno()).encode())
                    os._exit(1)
                os.write(ready_write, b"+")
                # Only once the parent has written the maps: before, the
                # child is nobody in its namespace.
                if os.read(go_read, 1) == b"+":
                    os.dup2(os.open(os.devnull, os.O_RDONLY), 0)
                    os.dup2(out.fileno(), 1)
                    os.dup2(err.fileno(), 2)
                    os.execvpe(command[0], command, environment)
            finally:
                os._exit(127)
        os.close(ready_write)
        os.close(go_read)
        answer = os.read(ready_read, 200)
        os.close(ready_read)
        try:
            if answer == b"+":
                for name, mapping in [("uid_map", uid_map), ("gid_map", gid_map)]:
                    with open(f"/proc/{pid}/{name}", "w", encoding="ascii") as f:
                        f.write(mapping)
                os.write(go_write, b"+")
        finally:
            os.close(go_write)
            _, wait_status = os.waitpid(pid, 0)
        if not answer:
            raise RuntimeError(f"the namespace's process ended at once, wait status {wait_status}")
        if answer != b"+":
            return f"no user namespace can be made here: {answer.decode(errors='replace')}"
        out.seek(0)
        err.seek(0)
        return os.waitstatus_to_exitcode(wait_status), err.read(), out.read()


OVERFLOW_UID = 65534


def identity_map(kind, unmapped=None):
    """The ids of this process's namespace (a container's root may not have
    them all), each to itself, for a namespace made inside it; without the
    one id `unmapped`."""
    lines = []
    with open(f"/proc/self/{kind}_map", encoding="ascii") as f:
        for first, _, count in (line.split() for line in f):
            first, end = int(first), int(first) + int(count)
            ranges = [(first, end)]
            if unmapped is not None and first <= unmapped < end:
                ranges = [(first, unmapped), (unmapped + 1, end)]
            lines += [f"{start} {start} {stop - start}\n" for start, stop in ranges if stop > start]
    return "".join(lines)


def refused_switch(binary):
    if os.geteuid() != 0:
        return "it needs root, to give a link to another user and map ids for a namespace"
    with tempfile.TemporaryDirectory(dir="/tmp") as scratch:
        os.chmod(scratch, 0o755)
        root_only = os.path.join(scratch, "root-only")
        os.mkdir(root_only, 0o700)
        secret = os.path.join(root_only, "secret.json")
        write(secret, '{"marker": "root-only/secret.json"}')
        os.chmod(secret, 0o600)
        documents = os.path.join(scratch, "documents")
        os.mkdir(documents, 0o755)
        roots_own = os.path.join(documents, "status.json")
        write(roots_own, '{"marker": "documents/status.json"}')
        os.chmod(roots_own, 0o600)
        os.symlink(secret, os.path.join(documents, "settings.json"))
        os.lchown(os.path.join(documents, "settings.json"), OVERFLOW_UID, OVERFLOW_UID)
        result = run_in_user_namespace(report_command(binary),
                                       dict(os.environ, VELMAR_IPC_DIR=documents),
                                       identity_map("uid", OVERFLOW_UID), identity_map("gid"))
        if isinstance(result, str):
            return result
        status, stderr, out = result
        expected = expected_report({"status.json": "documents/status.json"})
        return failures_of_run(status, stderr) + output_differences(expected.encode(), out)


CASES = {
    "refused_switch": lambda args: refused_switch(args[0]),
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, __doc__, sys.argv))
