#!/usr/bin/env python3
"""Hostile installations too big, too deep, too lively or too much the
machine's own (FIFOs, terminals, other users' files, limits) to keep as
fixtures.

Each case writes its documents into a scratch directory, runs the report on
them through our library and requires exit status 0, an empty standard error
and the exact report: most work it out on their own, from templates rather
than from any JSON library; deep_nesting_small_stack compares two runs and
checks one section against its template; rewritten_while_running takes it
section by section from the expected reports of its two versions.

usage: generated_cases.py CASE BINARY [ARGS...]
  deep_nesting BINARY
  deep_nesting_small_stack BINARY
  big_document BINARY [MINIMUM_BYTES]
  sparse_document BINARY
  special_files BINARY        (exits 77 where no pseudo-terminal can be opened)
  under_address_limit BINARY  (native builds only: a sanitizer reserves more)
  foreign_files BINARY        (as root; exits 77 elsewhere)
  path_writers BINARY         (as root; exits 77 elsewhere)
  refused_switch BINARY       (as root, with user namespaces; exits 77 elsewhere)
  without_proc_fd BINARY      (as root, with mount namespaces; exits 77 elsewhere)
  rewritten_while_running BINARY VERSION_A_DIR VERSION_B_DIR [RUNS]

$REPORT_EMULATOR, when set, is the command that runs the binary (a cross
build under qemu).
"""

import ctypes
import os
import resource
import shlex
import struct
import subprocess
import sys
import tempfile
import threading
import time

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


# ---------------------------------------------------------------------------
# deep_nesting: 100,000 levels in three documents are beyond what the parser
# takes, so those documents cannot be had, and nothing may overflow the stack.
# A runtime status 1,000 levels deep is well within reach and prints whole.

def nested_objects_pretty(depth):
    """The report's rendering of '{"n": ' * (depth - 1) + '{"leaf": "deep"}' + '}' * (depth - 1)."""
    lines = ["{"]
    for level in range(1, depth):
        lines.append("  " * level + '"n": {')
    lines.append("  " * depth + '"leaf": "deep"')
    for level in range(depth - 1, -1, -1):
        lines.append("  " * level + "}")
    return "\n".join(lines) + "\n"


def deep_nesting(binary):
    levels = 100_000
    printable_depth = 1_000
    with tempfile.TemporaryDirectory() as documents:
        write(os.path.join(documents, "settings.json"), "[" * levels + "]" * levels)
        write(os.path.join(documents, "configuration.json"),
              '{"internal": ' * levels + "null" + "}" * levels)
        write(os.path.join(documents, "data-store.json"),
              '{"Orvanthe": [' * (levels // 2) + "1" + "]}" * (levels // 2))
        write(os.path.join(documents, "status.json"),
              '{"n": ' * (printable_depth - 1) + '{"leaf": "deep"}' + "}" * (printable_depth - 1))
        expected = BOTH_HEADERS_ALONE + RUNTIME_HEADER + nested_objects_pretty(printable_depth)
        return check_exact(binary, documents, expected)


# ---------------------------------------------------------------------------
# deep_nesting_small_stack: the deepest documents jansson accepts (it counts
# every value on the way down, the innermost too) print under a 256 kB stack
# limit exactly as under the default one. The runtime status is also checked
# against its template, so that a document refused on both runs cannot pass
# for agreement.

DEEPEST = 2048
SMALL_STACK_BYTES = 256 * 1024
# qemu-user gives the guest a stack of its own size, whatever the limit;
# this is how it is told the size (a native run ignores it).
SMALL_STACK_ENVIRONMENT = {"QEMU_STACK_SIZE": str(SMALL_STACK_BYTES)}


def nested_empty_objects_pretty(depth):
    """The report's rendering of '{"n": ' * (depth - 1) + '{}' + '}' * (depth - 1)."""
    lines = ["{"]
    for level in range(1, depth - 1):
        lines.append("  " * level + '"n": {')
    lines.append("  " * (depth - 1) + '"n": {}')
    for level in range(depth - 2, -1, -1):
        lines.append("  " * level + "}")
    return "\n".join(lines) + "\n"


def small_stack():
    resource.setrlimit(resource.RLIMIT_STACK,
                       (SMALL_STACK_BYTES, resource.getrlimit(resource.RLIMIT_STACK)[1]))


def deep_nesting_small_stack(binary):
    depth = DEEPEST
    # The source's latency cell starts four values below the root.
    cell = "[" * (depth - 4) + "]" * (depth - 4)
    with tempfile.TemporaryDirectory() as documents:
        write(os.path.join(documents, "settings.json"), "[" * depth + "]" * depth)
        write(os.path.join(documents, "configuration.json"),
              '{"public": {"devices": [{"id": "d", "status": {"ipAddress": "192.0.2.1"}}], '
              '"sources": [{"id": "s", "device": {"id": "d"}, "registeredName": "deep", '
              '"latency": ' + cell + '}]}}')
        write(os.path.join(documents, "status.json"),
              '{"n": ' * (depth - 1) + "{}" + "}" * (depth - 1))
        write(os.path.join(documents, "data-store.json"),
              '{"Orvanthe": ' * (depth - 1) + "{}" + "}" * (depth - 1))
        status, stderr, default_stack = run_report_output(binary, documents)
        failures = [f"default stack: {failure}" for failure in failures_of_run(status, stderr)]
        runtime = (RUNTIME_HEADER + nested_empty_objects_pretty(depth)).encode()
        if not default_stack.startswith((SETTINGS_HEADER + "[\n").encode()):
            failures.append("default stack: the settings are not shown")
        if runtime not in default_stack:
            failures.append("default stack: the runtime status is not shown whole")
        for header in [CONFIGURATION_HEADER + "{", SOURCES_HEADER, DATA_STORE_HEADER + "{"]:
            if header.encode() not in default_stack:
                failures.append(f"default stack: no {header.strip()!r}")
        status, stderr, limited = run_report_output(binary, documents, small_stack,
                                                    SMALL_STACK_ENVIRONMENT)
        failures += [f"{SMALL_STACK_BYTES // 1024} kB stack: {failure}"
                     for failure in failures_of_run(status, stderr) +
                     output_differences(default_stack, limited)]
        return failures


# ---------------------------------------------------------------------------
# big_document: a data store of the given size or more (140 MB in the native
# build, more than an eighth of the largest document) prints whole, masked,
# byte for byte. Its records carry escapes that the report writes back
# differently ("\u00e9" comes out as the raw letter), so a copy of the input
# would not pass.

PADDING = "x" * 420


def record_input(n):
    return (f'{{"n": {n}, "name": "record {n}", '
            f'"text": "caf\\u00e9 \\"q\\" \\\\ tab\\t \\/ {PADDING}", "ok": true}}')


def record_pretty(n):
    return ("    {\n"
            f'      "n": {n},\n'
            f'      "name": "record {n}",\n'
            f'      "text": "caf\u00e9 \\"q\\" \\\\ tab\\t / {PADDING}",\n'
            '      "ok": true\n'
            "    }")


BIG_HEAD_INPUT = ('{"Orvanthe": {"contacts": [{"name": "big-contact-secret"}], '
                  '"analytics": {"uid": "big-uid-secret", "enabled": true}}, "records": [')
BIG_HEAD_PRETTY = ('{\n  "Orvanthe": {\n    "analytics": {\n      "uid": "****",\n'
                   '      "enabled": true\n    }\n  },\n  "records": [\n')


def write_big_data_store(path, records):
    with open(path, "w", encoding="utf-8") as f:
        f.write(BIG_HEAD_INPUT)
        f.write(", ".join(record_input(n) for n in range(records)))
        f.write("]}\n")
    return os.path.getsize(path)


def big_expected_chunks(records):
    yield (BOTH_HEADERS_ALONE + DATA_STORE_HEADER + BIG_HEAD_PRETTY).encode()
    batch = 1000
    for start in range(0, records, batch):
        separator = ",\n" if start else ""
        chunk = ",\n".join(record_pretty(n) for n in range(start, min(start + batch, records)))
        yield (separator + chunk).encode()
    yield "\n  ]\n}\n".encode()


def compare_stream(actual_file, expected_chunks):
    """Compares a file with a stream of chunks without holding either whole."""
    offset = 0
    for chunk in expected_chunks:
        actual = actual_file.read(len(chunk))
        if actual != chunk:
            at = offset + first_difference(chunk, actual)
            return [f"standard output differs at byte {at}:\n"
                    f"  expected {context(chunk, at - offset)}\n"
                    f"  actual   {context(actual, at - offset)}"]
        offset += len(chunk)
    rest = actual_file.read(200)
    if rest:
        return [f"standard output goes on after the expected {offset} bytes: {rest!r}"]
    return []


def big_document(binary, minimum_size):
    # Record 0 is the shortest, with its separator ", ".
    records = -(-minimum_size // (len(record_input(0)) + 2))
    with tempfile.TemporaryDirectory() as documents:
        size = write_big_data_store(os.path.join(documents, "data-store.json"), records)
        if size < minimum_size:
            return [f"the generated data store holds only {size} bytes"]
        with tempfile.TemporaryFile(dir=documents) as out:
            status, stderr = run_report(binary, documents, out)
            out.seek(0)
            return (failures_of_run(status, stderr) +
                    compare_stream(out, big_expected_chunks(records)))


# ---------------------------------------------------------------------------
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


# ---------------------------------------------------------------------------
# under_address_limit: the fast parser reserves more than thirteen times a
# text's size and builds the tree beside its own document, neither of which
# may end the report where json_loadb alone would load the document. A 30 MB
# string loads under a 400 MB address-space limit (simdjson alone would want
# about 410 MB); 10 million one-digit integers load under 630 MB (json_loadb's
# report needed 584 MB when this was written, the tree built beside
# simdjson's document 676 MB); a 256 MiB sparse settings.json is missing
# under 2 GB, before a byte of it is read, and the report goes on.

LONG_TEXT_BYTES = 30_000_000
INTEGERS = 10_000_000


def address_limit(limit):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return apply


def under_address_limit(binary):
    failures = []
    with tempfile.TemporaryDirectory() as documents:
        write(os.path.join(documents, "settings.json"), '{"long": "' + "x" * LONG_TEXT_BYTES + '"}')
        status, stderr, out = run_report_output(binary, documents, address_limit(400_000_000))
        failures += [f"a 30 MB string under 400 MB: {failure}"
                     for failure in failures_of_run(status, stderr) + output_differences(
                         (SETTINGS_HEADER + '{\n  "long": "' + "x" * LONG_TEXT_BYTES + '"\n}\n' +
                          CONFIGURATION_HEADER).encode(), out)]
    with tempfile.TemporaryDirectory() as documents:
        write(os.path.join(documents, "settings.json"), "[" + ",".join(["1"] * INTEGERS) + "]")
        status, stderr, out = run_report_output(binary, documents, address_limit(630_000_000))
        failures += [f"10 million integers under 630 MB: {failure}"
                     for failure in failures_of_run(status, stderr) + output_differences(
                         (SETTINGS_HEADER + "[\n" + ",\n".join(["  1"] * INTEGERS) + "\n]\n" +
                          CONFIGURATION_HEADER).encode(), out)]
    with tempfile.TemporaryDirectory() as documents:
        with open(os.path.join(documents, "settings.json"), "wb") as f:
            f.truncate(256 << 20)
        write(os.path.join(documents, "status.json"), '{"after": "sparse"}')
        status, stderr, out = run_report_output(binary, documents, address_limit(2_000_000_000))
        failures += [f"256 MiB sparse under 2 GB: {failure}"
                     for failure in failures_of_run(status, stderr) + output_differences(
                         (BOTH_HEADERS_ALONE + RUNTIME_HEADER +
                          '{\n  "after": "sparse"\n}\n').encode(), out)]
    return failures


# ---------------------------------------------------------------------------
# special_files: a link to a FIFO whose writer waits in open(2), and a link to
# a terminal device, in a directory whose owner owns both, so that their type
# alone keeps them out. Neither may be opened: the writer must still be
# waiting after the report, and inotify must have seen no open of either (a
# look-up with O_PATH is none). Both show as missing beside a regular document.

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


# ---------------------------------------------------------------------------
# foreign_files: root runs the report on a directory that another user owns.
# A document counts only when that user could read the file it leads to,
# wherever it lies; the same links in a directory of root's are all followed.
# The directory is also named through a link of root's, which must not pass
# for the directory's owner.

OWNER = 65534       # nobody
THIRD_USER = 65533  # a uid with no name here

FOREIGN_DOCUMENTS = [
    # document, the file it leads to under the scratch root (None: a file in
    # the directory itself), that file's owner, counts in the owner's directory
    ("settings.json", "root-only/settings.json", 0, False),  # a 0600 file in a 0700 directory
    ("status.json", "elsewhere/status.json", OWNER, True),   # the owner's own file elsewhere
    ("configuration.json", "third-user/configuration.json", THIRD_USER, False),
    ("data-store.json", None, 0, False),                     # root's file, no link
]


def marker(document):
    return f"marker of {document}"


def foreign_files(binary):
    if os.geteuid() != 0:
        return "it needs root, to give files to other users"
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        # The owner reads its documents as itself, and must be let through.
        os.chmod(scratch, 0o755)
        documents = os.path.join(scratch, "documents")
        for directory, owner, mode in [("documents", OWNER, 0o755), ("root-only", 0, 0o700),
                                       ("elsewhere", OWNER, 0o755),
                                       ("third-user", THIRD_USER, 0o755)]:
            path = os.path.join(scratch, directory)
            os.mkdir(path)
            os.chmod(path, mode)
            os.chown(path, owner, owner)
        for document, target, owner, _ in FOREIGN_DOCUMENTS:
            path = os.path.join(documents, document)
            if target is not None:
                os.symlink(os.path.join(scratch, target), path)
                path = os.path.join(scratch, target)
            write(path, f'{{"marker": "{marker(document)}"}}')
            os.chmod(path, 0o600)
            os.chown(path, owner, owner)
        through_link = os.path.join(scratch, "link-to-documents")
        os.symlink(documents, through_link)

        expected = BOTH_HEADERS_ALONE + RUNTIME_HEADER
        expected += f'{{\n  "marker": "{marker("status.json")}"\n}}\n'
        for label, directory in [("owner's directory", documents),
                                 ("owner's directory through root's link", through_link)]:
            failures += [f"{label}: {failure}"
                         for failure in check_exact(binary, directory, expected)]

        os.chown(documents, 0, 0)
        status, stderr, report = run_report_output(binary, documents)
        failures += [f"root's directory: {failure}" for failure in failures_of_run(status, stderr)]
        for document, _, _, _ in FOREIGN_DOCUMENTS:
            if marker(document).encode() not in report:
                failures.append(f"root's directory: {document} is not shown")
    return failures


# ---------------------------------------------------------------------------
# path_writers: root reads a document only as the least privileged of those
# who can change what its name leads to would read it: whoever can write a
# directory on the way from / (links resolved, in VELMAR_IPC_DIR and the
# document's own), a link's owner counted as a writer of where it leads, and
# in a sticky directory only an entry's owner besides the directory's. The
# users and groups are ids that nobody has here, each user's uid apart from
# its gid and from every other id, so that no test passes by reading one
# for the other. Each case is compared byte for byte, under the kernel's
# fs.protected_symlinks as it is and, where that is 1, once more with 0.

def unused_ids(count):
    import grp
    import pwd
    taken = {entry.pw_uid for entry in pwd.getpwall()} | {entry.pw_gid for entry in pwd.getpwall()}
    taken |= {entry.gr_gid for entry in grp.getgrall()}
    ids = [i for i in range(61000, 65000) if i not in taken]
    return ids[:count]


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


PROTECTED_SYMLINKS = "/proc/sys/fs/protected_symlinks"


def path_writers(binary):
    if os.geteuid() != 0:
        return "it needs root, to give files and directories to other users"
    srv_uid, srv_gid, other_uid, other_gid = unused_ids(4)
    srv = (srv_uid, srv_gid)
    other = (other_uid, other_gid)
    root = (0, 0)
    # Under /tmp itself, whatever TMPDIR says: the sticky directory every
    # path of these cases passes.
    with tempfile.TemporaryDirectory(dir="/tmp") as scratch:
        os.chmod(scratch, 0o755)

        def directory(name, owner, mode):
            path = os.path.join(scratch, name)
            os.mkdir(path)
            os.chown(path, *owner)
            os.chmod(path, mode)
            return path

        def document(path, owner, mode):
            write(path, f'{{"marker": "{os.path.relpath(path, scratch)}"}}')
            os.chown(path, *owner)
            os.chmod(path, mode)
            return path

        def link(path, target, owner=root):
            os.symlink(target, path)
            os.lchown(path, *owner)
            return path

        def marker(path):
            return os.path.relpath(path, scratch)

        root_only = directory("root-only", root, 0o700)
        roots_secret = document(os.path.join(root_only, "secret.json"), root, 0o600)
        srvs_hidden = document(os.path.join(root_only, "srv.json"), srv, 0o600)
        other_private = directory("other-private", other, 0o700)
        others_secret = document(os.path.join(other_private, "secret.json"), other, 0o600)
        srv_elsewhere = directory("srv-elsewhere", srv, 0o755)
        srvs_own = document(os.path.join(srv_elsewhere, "own.json"), srv, 0o600)

        cases = []
        # root:srv 2775, as a package makes a directory its server writes.
        group_dir = directory("group-writable", (0, srv_gid), 0o2775)
        link(os.path.join(group_dir, "settings.json"), roots_secret, srv)
        link(os.path.join(group_dir, "configuration.json"), others_secret, srv)
        # The group can replace a link of root's there just as well.
        link(os.path.join(group_dir, "data-store.json"), roots_secret)
        group_status = document(os.path.join(group_dir, "status.json"), srv, 0o640)
        cases.append(("root:srv 2775 directory", group_dir,
                      {"status.json": marker(group_status)}))

        # World-writable and sticky: an entry of root's stays root's, a link
        # another user planted is that user's.
        sticky = directory("sticky", root, 0o1777)
        link(os.path.join(sticky, "settings.json"), roots_secret, other)
        sticky_status = document(os.path.join(sticky, "status.json"), root, 0o600)
        # Another user's file there is that user's to replace, who cannot
        # read it; its group could.
        document(os.path.join(sticky, "data-store.json"), (other_uid, srv_gid), 0o040)
        # One its owner alone may read shows: read as its owner, not as the
        # user whose uid is its gid.
        others_own = document(os.path.join(sticky, "configuration.json"), (other_uid, srv_gid),
                              0o400)
        cases.append(("1777 directory", sticky, {"status.json": marker(sticky_status),
                                                 "configuration.json": marker(others_own)}))
        # A sticky directory keeps others out, not its owner, who can still
        # put anything in place of root's entries there.
        srv_sticky = directory("srv-sticky", srv, 0o1777)
        document(os.path.join(srv_sticky, "settings.json"), root, 0o600)
        link(os.path.join(srv_sticky, "data-store.json"), roots_secret)
        srv_sticky_status = document(os.path.join(srv_sticky, "status.json"), root, 0o644)
        cases.append(("the server user's 1777 directory", srv_sticky,
                      {"status.json": marker(srv_sticky_status)}))

        # VELMAR_IPC_DIR through a directory the server user owns, to
        # directories of root's: only what that user could read shows.
        srv_home = directory("srv-home", srv, 0o755)
        root_docs = directory("root-documents", root, 0o755)
        document(os.path.join(root_docs, "settings.json"), root, 0o600)
        readable = document(os.path.join(root_docs, "status.json"), root, 0o644)
        link(os.path.join(srv_home, "documents"), root_docs, srv)
        cases.append(("through the server user's directory", os.path.join(srv_home, "documents"),
                      {"status.json": marker(readable)}))
        root_sticky = directory("root-sticky", root, 0o1777)
        link(os.path.join(root_sticky, "settings.json"), roots_secret)
        link(os.path.join(srv_home, "sticky"), root_sticky, srv)
        cases.append(("through the server user's directory to a 1777 one",
                      os.path.join(srv_home, "sticky"), {}))

        # The owner's own files: shown where the owner can reach them.
        srv_dir = directory("srv-documents", srv, 0o755)
        link(os.path.join(srv_dir, "settings.json"), srvs_hidden, srv)
        link(os.path.join(srv_dir, "status.json"), srvs_own, srv)
        # Readable to the report's own supplementary groups, not to the owner.
        group_only = document(os.path.join(srv_elsewhere, "group-only.json"), other, 0o640)
        link(os.path.join(srv_dir, "data-store.json"), group_only, srv)
        # Readable to the group whose gid is the directory owner's uid, which
        # that user need not be in.
        document(os.path.join(srv_dir, "configuration.json"), (other_uid, srv_uid), 0o640)
        cases.append(("the owner's directory", srv_dir, {"status.json": marker(srvs_own)}))

        # Only root can change the path: root's files show, its secret too.
        roots_dir = directory("root-only-documents", root, 0o755)
        roots_settings = document(os.path.join(roots_dir, "settings.json"), root, 0o600)
        link(os.path.join(roots_dir, "data-store.json"), roots_secret)
        # A link is its owner's to point elsewhere, whoever made it.
        link(os.path.join(roots_dir, "status.json"), roots_secret, other)
        shown = {"settings.json": marker(roots_settings), "data-store.json": marker(roots_secret)}
        cases.append(("a directory only root can write", roots_dir, shown))

        def with_groups():
            os.setgroups([srv_gid, other_gid])

        with open(PROTECTED_SYMLINKS, encoding="ascii") as f:
            protected = f.read().strip()
        settings = [protected] + (["0"] if protected != "0" else [])
        failures = []
        try:
            for setting in settings:
                # The machine's setting is changed only where it is not 0
                # already, and put back whatever happens.
                if setting != protected:
                    with open(PROTECTED_SYMLINKS, "w", encoding="ascii") as f:
                        f.write(setting)
                for label, documents, expected in cases:
                    failures += [f"fs.protected_symlinks={setting}, {label}: {failure}"
                                 for failure in check_exact(binary, documents,
                                                            expected_report(expected),
                                                            with_groups)]
        finally:
            if len(settings) > 1:
                with open(PROTECTED_SYMLINKS, "w", encoding="ascii") as f:
                    f.write(protected)
        print(f"ran with fs.protected_symlinks {' and '.join(settings)}")
        return failures


# ---------------------------------------------------------------------------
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


# ---------------------------------------------------------------------------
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


# ---------------------------------------------------------------------------
# rewritten_while_running: while the report runs again and again, writers
# flip every document between the two versions of the case's version_a and
# version_b directories, whose reports are their expected.out files.
#
# configuration.json and status.json are replaced by rename(2): every fetch
# opens one whole version, so each of the three configuration sections and
# the runtime section shows version A or version B, never nothing. As the
# configuration is fetched once per section, the three may disagree.
#
# settings.json and data-store.json are truncated and rewritten in place. A
# fetch may then find the file empty or meet a shorter or longer version
# between its reads. Each version fits in one page and goes out in one
# write(2), so what a fetch reads is one version, nothing, or one version
# followed by the tail of the other or by zero bytes, which is no JSON at all.
# Each of the two sections therefore shows version A, version B, or the
# section of a missing document: the header alone for settings, nothing for
# the data store.

PAGE = 4096


def split_sections(report):
    """The six sections of a report in which every section is present."""
    positions = []
    for header in SECTION_HEADERS:
        position = report.find(header, positions[-1] if positions else 0)
        if position < 0:
            raise ValueError(f"no section {header.strip()!r} in the version's report")
        positions.append(position)
    positions.append(len(report))
    return [report[positions[i]:positions[i + 1]] for i in range(6)]


def accepted_sections(version_a, version_b):
    """For each section, the texts it may show, with the name of each."""
    a = split_sections(version_a)
    b = split_sections(version_b)
    missing = {0: SETTINGS_HEADER, 5: ""}
    accepted = []
    for i in range(6):
        if a[i] == b[i]:
            raise ValueError(f"section {i + 1} is the same in both versions: no flip would show")
        choices = [("A", a[i]), ("B", b[i])]
        if i in missing:
            choices.append(("missing", missing[i]))
        accepted.append(choices)
    return accepted


def explain(report, accepted):
    """The version each section shows; or, where the report is none of the
    accepted combinations, a text that says where it leaves them all."""
    furthest = [-1, 0, []]  # section, position, names of the sections before

    def match(position, section, names):
        if section > furthest[0] or (section == furthest[0] and position > furthest[1]):
            furthest[:] = [section, position, names]
        if section == len(accepted):
            return names if position == len(report) else None
        for name, text in accepted[section]:
            if report.startswith(text, position):
                found = match(position + len(text), section + 1, names + [name])
                if found is not None:
                    return found
        return None

    shown = match(0, 0, [])
    if shown is not None:
        return shown, None
    section, position, names = furthest
    what = (f"section {section + 1} is none of " +
            ", ".join(name for name, _ in accepted[section]) if section < len(accepted)
            else "the report goes on after its last section")
    return None, (f"sections so far {' '.join(names) or '(none)'}; at byte {position} {what}:\n" +
                  report[position:position + 1500])


class Flipper(threading.Thread):
    """Writes one document, alternating between its two versions, until told
    to stop."""

    def __init__(self, path, versions, in_place):
        super().__init__(daemon=True)
        self.path = path
        self.versions = versions
        self.in_place = in_place
        self.stop = threading.Event()
        self.writes = 0

    def run(self):
        while not self.stop.is_set():
            data = self.versions[self.writes % 2]
            if self.in_place:
                fd = os.open(self.path, os.O_WRONLY | os.O_TRUNC)
                try:
                    os.write(fd, data)
                finally:
                    os.close(fd)
            else:
                temporary = self.path + ".new"
                with open(temporary, "wb") as f:
                    f.write(data)
                os.replace(temporary, self.path)
            self.writes += 1
            # A breath between writes, so that whole versions are found too
            # and the writers leave the processor to the report.
            time.sleep(0.0005)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def rewritten_while_running(binary, version_a_dir, version_b_dir, runs):
    accepted = accepted_sections(read_bytes(os.path.join(version_a_dir, "expected.out")).decode(),
                                 read_bytes(os.path.join(version_b_dir, "expected.out")).decode())
    failures = []
    seen = {}
    with tempfile.TemporaryDirectory() as documents:
        flippers = []
        for name, in_place in [("settings.json", True), ("configuration.json", False),
                               ("status.json", False), ("data-store.json", True)]:
            versions = [read_bytes(os.path.join(d, name)) for d in (version_a_dir, version_b_dir)]
            if in_place and max(map(len, versions)) > PAGE:
                return [f"{name}: a version rewritten in place must fit in {PAGE} bytes"]
            path = os.path.join(documents, name)
            write(path, versions[0])
            flippers.append(Flipper(path, versions, in_place))
        for flipper in flippers:
            flipper.start()
        try:
            for run in range(runs):
                with tempfile.TemporaryFile() as out:
                    status, stderr = run_report(binary, documents, out)
                    out.seek(0)
                    report = out.read().decode(errors="replace")
                problems = failures_of_run(status, stderr)
                shown, mismatch = explain(report, accepted)
                if shown is None:
                    problems.append("the report is no combination of the accepted sections: " +
                                    mismatch)
                else:
                    seen[" ".join(shown)] = seen.get(" ".join(shown), 0) + 1
                failures += [f"run {run + 1}: {problem}" for problem in problems]
                if len(failures) >= 5:
                    break
        finally:
            for flipper in flippers:
                flipper.stop.set()
            for flipper in flippers:
                flipper.join()
    if not failures:
        # Which combinations came up depends on timing; they are shown, not
        # required.
        print(f"{runs} runs; writes per document: {[f.writes for f in flippers]}")
        print("sections shown (settings configuration runtime sources scheduled data-store):")
        for combination, count in sorted(seen.items(), key=lambda item: -item[1]):
            print(f"  {count:4d}  {combination}")
    return failures


def main(argv):
    cases = {
        "deep_nesting": lambda args: deep_nesting(args[0]),
        "deep_nesting_small_stack": lambda args: deep_nesting_small_stack(args[0]),
        "big_document": lambda args: big_document(
            args[0], int(args[1]) if len(args) > 1 else 100_000_000),
        "sparse_document": lambda args: sparse_document(args[0]),
        "special_files": lambda args: special_files(args[0]),
        "under_address_limit": lambda args: under_address_limit(args[0]),
        "foreign_files": lambda args: foreign_files(args[0]),
        "without_proc_fd": lambda args: without_proc_fd(args[0]),
        "path_writers": lambda args: path_writers(args[0]),
        "refused_switch": lambda args: refused_switch(args[0]),
        "rewritten_while_running": lambda args: rewritten_while_running(
            args[0], args[1], args[2], int(args[3]) if len(args) > 3 else 200),
    }
    if len(argv) < 3 or argv[1] not in cases:
        print(__doc__, file=sys.stderr)
        return 2
    failures = cases[argv[1]](argv[2:])
    if isinstance(failures, str):
        print(f"{argv[1]}: skipped: {failures}")
        return SKIPPED
    for failure in failures:
        print(f"{argv[1]}: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
