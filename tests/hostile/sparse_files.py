#!/usr/bin/env python3
"""Sparse files at the built size limit and one byte over it: the size alone
keeps the larger one out, unopened, the hole the other, and neither costs
the report memory.

usage: sparse_files.py CASE BINARY
  sparse_document BINARY

$REPORT_EMULATOR, when set, is the command that runs the binary (a cross
build under qemu).
"""

import os
import subprocess
import sys
import tempfile

from report_runs import (SETTINGS_HEADER, CONFIGURATION_HEADER, report_command, failures_of_run,
                         output_differences, write, OpenWatch, run_cases)

# sparse_document: files that hold nothing (truncate -s) cost their writer no
# disk, and must cost the report no memory either. A status.json one byte over
# the largest document (1 GiB, as built) is too large, decided from its size:
# it is never opened for reading (inotify sees no open; a look-up with O_PATH
# is none), and the report's peak resident set stays far below it. A
# data-store.json of exactly the largest size is opened, and missing for its
# hole. Neither costs a byte of I/O, and together they pin the built limit.

LARGEST_DOCUMENT_BYTES = 1 << 30
# A small installation's report needs a tenth of this, under qemu too.
PEAK_BOUND_BYTES = 256 << 20


def tells_holes(path, size):
    fd = os.open(path, os.O_RDONLY | os.O_CLOEXEC)
    try:
        return os.lseek(fd, 0, os.SEEK_HOLE) < size
    finally:
        os.close(fd)


def sparse_document(binary):
    with tempfile.TemporaryDirectory() as documents:
        write(os.path.join(documents, "settings.json"), '{"site": "sparse"}')
        too_large = os.path.join(documents, "status.json")
        largest = os.path.join(documents, "data-store.json")
        for path, size in [(too_large, LARGEST_DOCUMENT_BYTES + 1),
                           (largest, LARGEST_DOCUMENT_BYTES)]:
            with open(path, "wb") as f:
                f.truncate(size)
        # Where the file system cannot tell a hole, the largest file would
        # be read whole, a gigabyte of NUL bytes: it is left out there.
        watched = [too_large]
        if tells_holes(largest, LARGEST_DOCUMENT_BYTES):
            watched.append(largest)
        else:
            os.remove(largest)
            print("the file system does not tell holes apart: a file of the largest size "
                  "is not tried")
        watch = OpenWatch(watched)
        environment = dict(os.environ, VELMAR_IPC_DIR=documents)
        try:
            with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
                process = subprocess.Popen(report_command(binary), env=environment,
                                           stdin=subprocess.DEVNULL, stdout=out, stderr=err)
                _, wait_status, usage = os.wait4(process.pid, 0)
                process.returncode = os.waitstatus_to_exitcode(wait_status)
                out.seek(0)
                err.seek(0)
                failures = failures_of_run(process.returncode, err.read())
                expected = SETTINGS_HEADER + '{\n  "site": "sparse"\n}\n' + CONFIGURATION_HEADER
                failures += output_differences(expected.encode(), out.read())
            opened = watch.opened()
        finally:
            watch.close()
        if too_large in opened:
            failures.append(f"status.json, {LARGEST_DOCUMENT_BYTES + 1} bytes, was opened for "
                            "reading: its size alone must keep it out")
        if largest in watched and largest not in opened:
            failures.append(f"data-store.json, {LARGEST_DOCUMENT_BYTES} bytes, was never opened: "
                            "a file of the largest size was taken for too large")
        peak = usage.ru_maxrss * 1024  # kilobytes on Linux
        if peak > PEAK_BOUND_BYTES:
            failures.append(f"peak resident set {peak >> 20} MiB, more than "
                            f"{PEAK_BOUND_BYTES >> 20} MiB for documents that are not read")
        print(f"peak resident set {peak / (1 << 20):.1f} MiB")
        return failures


CASES = {
    "sparse_document": lambda args: sparse_document(args[0]),
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, __doc__, sys.argv))
