#!/usr/bin/env python3
"""Links to a FIFO whose writer waits and to a terminal: neither is opened,
and both show as missing.

usage: fifo_and_terminal.py CASE BINARY
  special_files BINARY        (exits 77 where no pseudo-terminal can be opened)

$REPORT_EMULATOR, when set, is the command that runs the binary (a cross
build under qemu).
"""

import os
import subprocess
import sys
import tempfile
import time

from report_runs import (DATA_STORE_HEADER, BOTH_HEADERS_ALONE, check_exact, write, OpenWatch,
                         run_cases)

# special_files: a link to a FIFO whose writer waits in open(2), and a link to
# a terminal device, in a directory whose owner owns both, so that their type
# alone keeps them out. Neither may be opened: the writer must still be
# waiting after the report, and inotify must have seen no open of either (a
# look-up with O_PATH is none). Both show as missing beside a regular document.



def wait_until_in_fifo_open(pid):
    """Waits, up to two seconds, until the writer, which has announced itself,
    sleeps: in open(2), the only call left to it that can block."""
    deadline = time.monotonic() + 2
    while time.monotonic() < deadline:
        with open(f"/proc/{pid}/stat", encoding="ascii") as f:
            if f.read().rsplit(")", 1)[1].split()[0] == "S":
                return
        time.sleep(0.01)


def special_files(binary):
    # A build root may have no /dev/pts mounted.
    try:
        controller, terminal = os.openpty()
    except OSError as error:
        return f"no pseudo-terminal can be opened here: {error}"
    with tempfile.TemporaryDirectory() as scratch:
        documents = os.path.join(scratch, "documents")
        os.mkdir(documents)
        fifo = os.path.join(scratch, "fifo")
        os.mkfifo(fifo, 0o600)
        device = os.ttyname(terminal)
        os.symlink(fifo, os.path.join(documents, "status.json"))
        os.symlink(device, os.path.join(documents, "settings.json"))
        write(os.path.join(documents, "data-store.json"), '{"kept": true}')
        writer = subprocess.Popen(
            [sys.executable, "-c",
             "import os, sys; print('waiting', flush=True); os.open(sys.argv[1], os.O_WRONLY)",
             fifo], stdout=subprocess.PIPE)
        watch = None
        try:
            writer.stdout.readline()
            wait_until_in_fifo_open(writer.pid)
            watch = OpenWatch([fifo, device])
            expected = BOTH_HEADERS_ALONE + DATA_STORE_HEADER + '{\n  "kept": true\n}\n'
            failures = check_exact(binary, documents, expected)
            time.sleep(0.1)  # a writer woken by the report has its moment to leave open()
            if writer.poll() is not None:
                failures.append("the writer waiting in open() of the FIFO woke: the report opened it")
            failures += [f"{path} was opened" for path in sorted(watch.opened())]
        finally:
            # A reader of our own lets the writer go.
            reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
            writer.wait(timeout=10)
            os.close(reader)
            writer.stdout.close()
            if watch is not None:
                watch.close()
            os.close(controller)
            os.close(terminal)
        return failures


CASES = {
    "special_files": lambda args: special_files(args[0]),
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, __doc__, sys.argv))
