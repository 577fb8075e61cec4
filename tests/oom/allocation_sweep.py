#!/usr/bin/env python3
"""Fails each heap allocation of a report run in turn, one run per allocation.

For every installation given, the report first runs whole through the
preloaded shim (fail_alloc.c), which logs the family of every allocation
made after main starts; then once more for each of them, with exactly that
one failing. Every run must end one of the accepted ways:

  whole report      exit 0, the same report as the whole run, empty stderr
  out of memory     exit 1, stderr exactly "velmar-serverreport: out of memory"
  write error       exit 1, one "velmar-serverreport: write error: ..." line
  GLib's abort      SIGABRT or SIGTRAP after GLib's own "failed to allocate"
                    message: GLib's allocator ends the process itself

A run that prints a marker of a masked member ("SECRET-"), hangs, dies any
other way, or exits 0 with a report that differs from the whole one fails the
test. The whole run must itself show every control marker ("SHOWN-") its
installation holds, so that a marker would be seen if it came through.

The sweep also proves that it failed what it claims to: the probe program
calls each allocation entry point once and must see each counted, under its
family, and refused in turn; every allocation entry point that the report or
any object it loaded imports must be one of the probe's, whichever a library
release happens to call; every run of the report must have had the
allocation it was given refused, of the family the whole run logged there;
an installation must count at least the allocations given with it and end
some run out of memory.

usage: allocation_sweep.py SHIM PROBE BINARY INSTALLATION_DIR:MIN_ALLOCATIONS...
"""

import concurrent.futures
import os
import pathlib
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

# The shim's letters, as the report shows them.
FAMILIES = {"m": "malloc", "c": "calloc", "r": "realloc", "a": "aligned", "n": "operator new"}
# The entry points the probe calls, in its order, and the family each is
# counted under: operator new's forms all reach the shim's one through
# libstdc++.
PROBE_STEPS = (("malloc", "m"), ("calloc", "c"), ("realloc", "r"), ("aligned_alloc", "a"),
               ("posix_memalign", "a"), ("memalign", "a"), ("valloc", "a"), ("_Znwm", "n"),
               ("_Znam", "n"), ("_ZnwmRKSt9nothrow_t", "n"), ("_ZnamRKSt9nothrow_t", "n"))
PROBE_LOG = "".join(family for _, family in PROBE_STEPS)
# Every name by which an object can ask the C library or libstdc++ for heap
# memory, the C library's own __libc_ names included, which no preloaded shim
# can stand in for.
ALLOCATION_ENTRY_POINT = re.compile(
    r"(__libc_)?(malloc|calloc|realloc|reallocarray|memalign|aligned_alloc|valloc|pvalloc)"
    r"|posix_memalign|_Zn[wa]\w*")


def run(shim, program, installation, fail_at, scratch, log=None, objects=None):
    """Runs `program` under the shim; returns the result (None when it hung)
    and what the shim logged as refused."""
    refusal_log = os.path.join(scratch, f"refused-{fail_at}")
    # The loader splits LD_PRELOAD at blanks and colons, so the shim is named
    # from its own directory, whatever the path to it holds.
    shim_directory, shim_name = os.path.split(shim)
    environment = dict(os.environ, LD_PRELOAD=f"./{shim_name}", VELMAR_IPC_DIR=installation,
                       FAIL_ALLOCATION=str(fail_at), REFUSAL_LOG=refusal_log)
    if log:
        environment["ALLOCATION_LOG"] = log
    if objects:
        environment["OBJECT_LOG"] = objects
    try:
        result = subprocess.run([program], env=environment, stdin=subprocess.DEVNULL,
                                cwd=shim_directory, capture_output=True, timeout=RUN_SECONDS,
                                check=False)
    except subprocess.TimeoutExpired:
        result = None
    try:
        with open(refusal_log, encoding="ascii") as f:
            refused = f.read()
        os.unlink(refusal_log)
    except FileNotFoundError:
        refused = ""
    return result, refused


def read_log(path):
    try:
        return pathlib.Path(path).read_text(encoding="utf-8")
    except FileNotFoundError:
        return ""


def logged(shim, program, installation, scratch):
    """The whole run of `program`, the family letters the shim logged and the
    shared objects that were loaded at its exit, the shim left out."""
    log = os.path.join(scratch, "log")
    objects = os.path.join(scratch, "objects")
    result, _ = run(shim, program, installation, 0, scratch, log, objects)
    shim_directory = os.path.dirname(shim)
    loaded = {os.path.realpath(os.path.join(shim_directory, path))
              for path in read_log(objects).splitlines()}
    return result, read_log(log), sorted(loaded - {os.path.realpath(shim)})


def imported_allocators(path):
    """The allocation entry points that the object at `path` takes from
    another object."""
    listing = subprocess.run([os.environ.get("NM", "nm"), "-D", "--undefined-only", path],
                             capture_output=True, text=True, check=True).stdout
    names = (line.split()[-1].split("@")[0] for line in listing.splitlines() if line.strip())
    return {name for name in names if ALLOCATION_ENTRY_POINT.fullmatch(name)}


def unproven_allocators(name, program, objects):
    """Faults for each allocation entry point that `program` or one of its
    `objects` imports and the probe does not show counted."""
    if not objects:
        return [f"{name}: the shim logged no loaded object"]
    proven = {entry for entry, _ in PROBE_STEPS}
    return [f"{name}: {path} imports {entry}, which the probe does not show counted"
            for path in [program, *objects]
            for entry in sorted(imported_allocators(path) - proven)]


def check_probe(shim, probe):
    """Faults of the shim itself, on a program that calls each allocation entry
    point once."""
    with tempfile.TemporaryDirectory() as scratch:
        result, families, _ = logged(shim, probe, scratch, scratch)
        if result is None or result.returncode != 0:
            return ["probe: the run without a failing allocation did not end cleanly"]
        if families != PROBE_LOG:
            return [f"probe: the shim logged {families!r}, not {PROBE_LOG!r}"]
        called = imported_allocators(probe)
        named = {entry for entry, _ in PROBE_STEPS}
        if called != named:
            return [f"probe: it imports {sorted(called)}, not its steps' {sorted(named)}"]
        faults = []
        for n, family in enumerate(PROBE_LOG, start=1):
            result, refused = run(shim, probe, scratch, n, scratch)
            if result is None or result.returncode != n or refused != f"{n} {family}\n":
                status = "no end" if result is None else f"exit {result.returncode}"
                faults.append(f"probe: allocation {n} ({PROBE_STEPS[n - 1][0]}) gave {status}, "
                              f"refusal log {refused!r}")
        if not faults:
            print(f"probe: {len(PROBE_LOG)} allocation entry points, each counted under its "
                  "family and refused in turn")
        return faults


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


def sweep(shim, binary, installation, least):
    """Returns the list of faults found on one installation."""
    name = os.path.basename(os.path.normpath(installation))
    with tempfile.TemporaryDirectory() as scratch:
        whole_run, families, objects = logged(shim, binary, installation, scratch)
        if whole_run is None or whole_run.returncode != 0 or whole_run.stderr:
            return [f"{name}: the run without a failing allocation did not end cleanly"]
        faults = unproven_allocators(name, binary, objects)
        points = len(families)
        per_family = Counter(families)
        unknown = set(per_family) - set(FAMILIES)
        if unknown:
            return faults + [f"{name}: the shim logged families {sorted(unknown)}"]
        print(f"{name}: {points} allocations: " +
              ", ".join(f"{family} {per_family[letter]}" for letter, family in FAMILIES.items()))
        if not faults:
            print(f"{name}: {len(objects)} loaded objects, each allocating only through "
                  "entry points the probe shows counted")
        if points < least:
            faults.append(f"{name}: {points} allocations counted, fewer than the "
                          f"{least} its report is known to make")
        whole = whole_run.stdout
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
            results = pool.map(lambda n: (n, *run(shim, binary, installation, n, scratch)),
                               range(1, points + 1))
            for n, result, refused in results:
                kind, fault = ending(result, whole)
                expected_refusal = f"{n} {families[n - 1]}\n"
                if not fault and refused != expected_refusal:
                    fault = (f"the shim refused {refused.strip()!r}, not allocation {n} "
                             f"({FAMILIES.get(families[n - 1])})")
                if fault:
                    endings["fault"] += 1
                    if len(faults) < 20:
                        faults.append(f"{name}: allocation {n} of {points}: {fault}")
                else:
                    endings[kind] += 1
    print(f"{name}: " + ", ".join(f"{count} {kind}" for kind, count in sorted(endings.items())))
    if endings["out of memory"] == 0:
        faults.append(f"{name}: no run ended out of memory")
    return faults


def main():
    shim, probe, binary, *installations = sys.argv[1:]
    shim, probe, binary = (os.path.abspath(path) for path in (shim, probe, binary))
    faults = check_probe(shim, probe)
    for argument in installations:
        installation, least = argument.rsplit(":", 1)
        faults += sweep(shim, binary, installation, int(least))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
