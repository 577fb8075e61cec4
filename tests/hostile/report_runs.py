"""What the generated hostile cases share: running the report on a scratch
directory of documents, the checks every run must pass, the texts of its
section headers, and a watch on the files it opens.

Each case writes its documents into a scratch directory, runs the report on
them through our library and requires exit status 0, an empty standard error
and the exact report, worked out from templates rather than from any JSON
library, unless its module says otherwise. A case returns its failures, or
a text that says why it is skipped.

$REPORT_EMULATOR, when set, is the command that runs the binary (a cross
build under qemu).
"""

import ctypes
import os
import shlex
import struct
import subprocess
import sys
import tempfile

SETTINGS_HEADER = "\n----- Velmar Settings -----\n\n"
CONFIGURATION_HEADER = "\n----- Velmar Configuration -----\n\n"
RUNTIME_HEADER = "\n----- Velmar Runtime -----\n\n"
SOURCES_HEADER = "\n----- Velmar Sources -----\n\n"
SCHEDULED_HEADER = "\n----- Velmar ZENTRAS and line-in sources used in audio-scheduler -----\n\n"
DATA_STORE_HEADER = "\n----- Data store -----\n\n"
SECTION_HEADERS = [SETTINGS_HEADER, CONFIGURATION_HEADER, RUNTIME_HEADER, SOURCES_HEADER,
                   SCHEDULED_HEADER, DATA_STORE_HEADER]
# What the report is when settings and configuration cannot be had.
BOTH_HEADERS_ALONE = SETTINGS_HEADER + CONFIGURATION_HEADER


def report_command(binary):
    return shlex.split(os.environ.get("REPORT_EMULATOR", "")) + [binary]


SKIPPED = 77  # the exit status ctest is told means "skipped"


def run_report(binary, documents, stdout, preexec_fn=None, extra_environment=None):
    """Runs the report once; returns (exit status, standard error)."""
    environment = dict(os.environ, VELMAR_IPC_DIR=documents, **(extra_environment or {}))
    result = subprocess.run(report_command(binary), env=environment, stdin=subprocess.DEVNULL,
                            stdout=stdout, stderr=subprocess.PIPE, check=False,
                            preexec_fn=preexec_fn)
    return result.returncode, result.stderr


def run_report_output(binary, documents, preexec_fn=None, extra_environment=None):
    """Runs the report once; returns (exit status, standard error, standard output)."""
    with tempfile.TemporaryFile() as out:
        status, stderr = run_report(binary, documents, out, preexec_fn, extra_environment)
        out.seek(0)
        return status, stderr, out.read()


def failures_of_run(status, stderr):
    failures = []
    if status != 0:
        failures.append(f"exit status {status}, expected 0")
    if stderr:
        failures.append("standard error is not empty: " + stderr[:2000].decode(errors="replace"))
    return failures


def first_difference(expected, actual):
    """Offset of the first byte where two byte strings differ."""
    for offset, (a, b) in enumerate(zip(expected, actual)):
        if a != b:
            return offset
    return min(len(expected), len(actual))


def context(data, offset):
    return repr(data[max(0, offset - 80):offset + 80])


def output_differences(expected, actual):
    if actual == expected:
        return []
    offset = first_difference(expected, actual)
    return [f"standard output differs at byte {offset} "
            f"(expected {len(expected)} bytes, got {len(actual)}):\n"
            f"  expected {context(expected, offset)}\n"
            f"  actual   {context(actual, offset)}"]


def check_exact(binary, documents, expected, preexec_fn=None):
    """Runs the report and compares everything with the expected text."""
    status, stderr, actual = run_report_output(binary, documents, preexec_fn)
    return failures_of_run(status, stderr) + output_differences(expected.encode(), actual)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)


IN_OPEN = 0x20


class OpenWatch:
    """Reports the open(2) calls on the files it watches, through inotify."""

    def __init__(self, paths):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        self.paths = {}
        for path in paths:
            watch = self.libc.inotify_add_watch(self.fd, os.fsencode(path), IN_OPEN)
            if watch < 0:
                raise OSError(ctypes.get_errno(), "inotify_add_watch", path)
            self.paths[watch] = path

    def opened(self):
        """The watched paths opened since the last call."""
        try:
            events = os.read(self.fd, 65536)
        except BlockingIOError:
            return set()
        opened = set()
        while events:
            watch, _mask, _cookie, length = struct.unpack_from("iIII", events)
            opened.add(self.paths.get(watch, f"watch {watch}"))
            events = events[struct.calcsize("iIII") + length:]
        return opened

    def close(self):
        os.close(self.fd)


def expected_report(documents):
    """The report of markers documents, {name: marker}, shown or not."""
    def pretty(name):
        return f'{{\n  "marker": "{documents[name]}"\n}}\n'
    report = SETTINGS_HEADER + (pretty("settings.json") if "settings.json" in documents else "")
    report += CONFIGURATION_HEADER
    if "configuration.json" in documents:
        report += pretty("configuration.json")
    if "status.json" in documents:
        report += RUNTIME_HEADER + pretty("status.json")
    if "configuration.json" in documents:
        report += SOURCES_HEADER
    if "data-store.json" in documents:
        report += DATA_STORE_HEADER + pretty("data-store.json")
    return report


def run_cases(cases, usage, argv):
    """Runs the case argv[1] names, of `cases`, on argv[2:]; returns the exit
    status: 0 passed, 1 failed, SKIPPED, 2 for a call that names no case."""
    if len(argv) < 3 or argv[1] not in cases:
        print(usage, file=sys.stderr)
        return 2
    failures = cases[argv[1]](argv[2:])
    if isinstance(failures, str):
        print(f"{argv[1]}: skipped: {failures}")
        return SKIPPED
    for failure in failures:
        print(f"{argv[1]}: {failure}")
    return 1 if failures else 0
