#!/usr/bin/env python3
"""Fails each heap allocation of a report run in turn, one run per allocation.

For every installation given, the report first runs whole through the
preloaded shim (fail_alloc.c), which counts the allocations made after main
starts; then once more for each of them, with exactly that one failing. Every
run must end one of the accepted ways:

  whole report      exit 0, the same report as the whole run, empty stderr
  out of memory     exit 1, stderr exactly "velmar-serverreport: out of memory"
  write error       exit 1, one "velmar-serverreport: write error: ..." line
  GLib's abort      SIGABRT or SIGTRAP after GLib's own "failed to allocate"
                    message: GLib's allocator ends the process itself

A run that prints a marker of a masked member ("SECRET-"), hangs, dies any
other way, or exits 0 with a report that differs from the whole one fails the
test. The whole run must itself show every control marker ("SHOWN-") its
installation holds, so that a marker would be seen if it came through.

usage: allocation_sweep.py SHIM BINARY INSTALLATION_DIR...
"""

import concurrent.futures
import os
import re
import signal
import subprocess
import sys
import tempfile
from collections import Counter

SECRET = re.compile(rb"SECRET-[A-Za-z0-9-]*")
SHOWN = re.compile(rb"SHOWN-[A-Za-z0-9-]*")
OUT_OF_MEMORY = b"velmar-serverreport: out of memory\n"
WRITE_ERROR = re.compile(rb"velmar-serverreport: write error: [^\n]*\n")
GLIB_OUT_OF_MEMORY = re.compile(rb"(GLib-ERROR|GSlice)[^\n]*failed to allocate")
RUN_SECONDS = 20


def run(shim, binary, installation, fail_at, count_file=None):
    environment = dict(os.environ, LD_PRELOAD=shim, VELMAR_IPC_DIR=installation,
                       FAIL_ALLOCATION=str(fail_at))
    if count_file:
        environment["ALLOCATION_COUNT_FILE"] = count_file
    try:
        result = subprocess.run([binary], env=environment, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=RUN_SECONDS, check=False)
    except subprocess.TimeoutExpired:
        return None
    return result


def ending(result, whole):
    """The name of an accepted ending, or None with the reason for a fault."""
    if result is None:
        return None, f"no end within {RUN_SECONDS} s"
    leaked = SECRET.search(result.stdout) or SECRET.search(result.stderr)
    if leaked:
        return None, "shows " + leaked.group().decode()
    status, err = result.returncode, result.stderr
    if status == 0:
        if result.stdout == whole and not err:
            return "whole report", None
        return None, "exit 0, but the report is not the whole one" + (
            " and stderr is not empty" if err else "")
    if status == 1 and err == OUT_OF_MEMORY:
        return "out of memory", None
    if status == 1 and WRITE_ERROR.fullmatch(err):
        return "write error", None
    if status in (-signal.SIGABRT, -signal.SIGTRAP) and GLIB_OUT_OF_MEMORY.search(err):
        return "GLib's abort", None
    what = f"signal {-status}" if status < 0 else f"exit {status}"
    return None, f"{what}, stderr {err[:300]!r}"


def sweep(shim, binary, installation):
    """Returns the list of faults found on one installation."""
    name = os.path.basename(os.path.normpath(installation))
    with tempfile.TemporaryDirectory() as scratch:
        count_file = os.path.join(scratch, "count")
        whole_run = run(shim, binary, installation, 0, count_file)
        if whole_run is None or whole_run.returncode != 0 or whole_run.stderr:
            return [f"{name}: the run without a failing allocation did not end cleanly"]
        with open(count_file, encoding="ascii") as f:
            points = int(f.read())
    whole = whole_run.stdout
    faults = []
    if SECRET.search(whole):
        faults.append(f"{name}: the whole report shows a masked member")
    expected_shown = set()
    for entry in sorted(os.listdir(installation)):
        if entry.endswith(".json"):
            with open(os.path.join(installation, entry), "rb") as f:
                expected_shown.update(SHOWN.findall(f.read()))
    missing = expected_shown - set(SHOWN.findall(whole))
    if missing:
        faults.append(f"{name}: the whole report lacks {sorted(missing)}")

    endings = Counter()
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = pool.map(lambda n: (n, run(shim, binary, installation, n)),
                           range(1, points + 1))
        for n, result in results:
            kind, fault = ending(result, whole)
            if fault:
                endings["fault"] += 1
                if len(faults) < 20:
                    faults.append(f"{name}: allocation {n} of {points}: {fault}")
            else:
                endings[kind] += 1
    print(f"{name}: {points} allocations, " +
          ", ".join(f"{count} {kind}" for kind, count in sorted(endings.items())))
    return faults


def main():
    shim, binary, *installations = sys.argv[1:]
    faults = []
    for installation in installations:
        faults += sweep(os.path.abspath(shim), binary, installation)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
