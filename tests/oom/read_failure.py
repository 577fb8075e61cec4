#!/usr/bin/env python3
"""Reads of one document that go wrong, through fail_read.c preloaded into
the report on a copy of the sample installation.

- one interrupted read: the document still reads whole, the report is the
  sample's byte for byte;
- every read failing with EIO: that document is missing, the rest of the
  report as without it, exit 0 and in seconds (a retry of EIO would spin);
- a read failing with ENOMEM: the report ends with exit 1 and that one line;
- the opens of it failing with ENFILE, a full file table of the system: the
  same, with that reason;
- the file grown to 8 GiB (sparse) when it is first read, after its size
  was looked at: missing, and the report's peak resident set stays far
  below what reading on would cost;
- the file cut back to a shorter JSON text when it is first read: missing,
  as a file that changed between the look and the read.

The two files that change size are changed by the shim inside the report,
which a confined report may not do (it opens nothing for writing): those
runs make seccomp unavailable through the second shim, as on a kernel
without it; the others run confined where the report confines itself.

usage: read_failure.py SHIM SECCOMP_SHIM BINARY INSTALLATION SAMPLE_REPORT
"""

import os
import shutil
import subprocess
import sys
import tempfile
import threading

PEAK_BOUND_BYTES = 256 << 20
SHRINKING = b'{"site": "shrinks"}'


def run(binary, documents, environment, cwd=None):
    """(exit status, standard error, standard output, peak resident bytes);
    an exit status of None for a report still running after 10 s."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen([binary], env=dict(os.environ, VELMAR_IPC_DIR=documents,
                                                      **environment),
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=err, cwd=cwd)
        timer = threading.Timer(10, process.kill)
        timer.start()
        _, wait_status, usage = os.wait4(process.pid, 0)
        timed_out = not timer.is_alive()
        timer.cancel()
        process.returncode = os.waitstatus_to_exitcode(wait_status)
        out.seek(0)
        err.seek(0)
        status = None if timed_out else process.returncode
        return status, err.read(), out.read(), usage.ru_maxrss * 1024


def main(shim, seccomp_shim, binary, installation, sample_report):
    with open(sample_report, "rb") as f:
        sample = f.read()
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        # The loader splits LD_PRELOAD at blanks and colons, so the shims are
        # named from the report's working directory, wherever the build lies.
        shims = os.path.join(scratch, "shims")
        os.mkdir(shims)
        os.symlink(os.path.abspath(shim), os.path.join(shims, "fail_read.so"))
        os.symlink(os.path.abspath(seccomp_shim), os.path.join(shims, "seccomp_status.so"))
        binary = os.path.abspath(binary)

        def installation_copy(name, without=None):
            path = os.path.join(scratch, name)
            shutil.copytree(installation, path)
            if without is not None:
                os.remove(os.path.join(path, without))
            return path

        reports_without = {}

        def report_without(document):
            if document in reports_without:
                return reports_without[document]
            status, stderr, out, _ = run(
                binary, installation_copy("without-" + document, document), {})
            if status != 0 or stderr:
                failures.append(f"without {document}: exit {status}, {stderr[:300]!r}")
            reports_without[document] = out
            return out

        def failing(document, failure):
            environment = {"LD_PRELOAD": "./fail_read.so", "READ_FAILURE_FILE": document,
                           "READ_FAILURE": failure}
            if failure.startswith("resize:"):
                environment.update(LD_PRELOAD="./fail_read.so ./seccomp_status.so",
                                   SECCOMP_UNAVAILABLE="1")
            return environment

        def check(label, result, status, stderr, out):
            got_status, got_stderr, got_out, _ = result
            if got_status is None:
                failures.append(f"{label}: still running after 10 s")
                return
            if (got_status, got_stderr) != (status, stderr):
                failures.append(f"{label}: exit {got_status}, standard error {got_stderr[:300]!r}; "
                                f"expected exit {status}, {stderr!r}")
            if out is not None and got_out != out:
                failures.append(f"{label}: standard output differs ({len(got_out)} bytes, "
                                f"expected {len(out)})")

        check("one interrupted read", run(binary, installation_copy("eintr"),
                                          failing("settings.json", "eintr"), shims), 0, b"", sample)
        check("EIO", run(binary, installation_copy("eio"), failing("status.json", "eio"), shims),
              0, b"", report_without("status.json"))
        check("ENOMEM", run(binary, installation_copy("enomem"),
                            failing("configuration.json", "enomem"), shims),
              1, b"velmar-serverreport: Cannot allocate memory\n", None)
        check("ENFILE", run(binary, installation_copy("enfile"), failing("status.json", "enfile"),
                            shims),
              1, b"velmar-serverreport: Too many open files in system\n", None)

        grown = installation_copy("grown")
        result = run(binary, grown, failing("status.json", f"resize:{8 << 30}"), shims)
        check("grown after the look", result, 0, b"", report_without("status.json"))
        if result[3] > PEAK_BOUND_BYTES:
            failures.append(f"grown after the look: peak resident set {result[3] >> 20} MiB")
        print(f"grown to 8 GiB: peak resident set {result[3] / (1 << 20):.1f} MiB")

        shrunk = installation_copy("shrunk")
        with open(os.path.join(shrunk, "settings.json"), "wb") as f:
            f.write(SHRINKING + b" " * 64)
        check("cut back after the look",
              run(binary, shrunk, failing("settings.json", f"resize:{len(SHRINKING)}"), shims),
              0, b"", report_without("settings.json"))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
