#!/usr/bin/env python3
"""Every ELF file of a build tree finds its libraries through $ORIGIN or an
absolute directory only: the loader reads an empty entry of a RUNPATH or
RPATH as the current directory and a relative one against it, so a
libvelmarutils.so.0 planted where the report runs as root would be loaded.

usage: runpath_check.py BUILD_DIR REPORT_BINARY
The report binary must be among the files found, so that the walk cannot
pass by finding nothing.
"""

import os
import re
import subprocess
import sys

ENTRY = re.compile(r"\((RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]$")


def elf_files(root):
    for directory, _, names in os.walk(root):
        for name in names:
            path = os.path.join(directory, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield path


def search_paths(path):
    """(tag, value) of every RUNPATH and RPATH entry of the file."""
    dynamic = subprocess.run(["readelf", "-d", "-W", path], capture_output=True, text=True,
                             check=True).stdout
    return [match.groups() for match in map(ENTRY.search, dynamic.splitlines()) if match]


def faults_of(value):
    faults = []
    for entry in value.split(":"):
        if not entry:
            faults.append("an empty entry (the current directory)")
        elif not (entry.startswith("/") or re.match(r"\$(ORIGIN|\{ORIGIN\})(/|$)", entry)):
            faults.append(f"the relative entry {entry!r}")
    return faults


def main(argv):
    build_dir, report = argv[1:]
    checked = 0
    found_report = False
    failures = []
    for path in elf_files(build_dir):
        checked += 1
        found_report |= os.path.samefile(path, report)
        for tag, value in search_paths(path):
            failures += [f"{path}: {tag} [{value}] has {fault}" for fault in faults_of(value)]
    if not found_report:
        failures.append(f"{report} was not among the {checked} ELF files found in {build_dir}")
    for failure in failures:
        print(failure)
    if not failures:
        print(f"{checked} ELF files, none with an empty or relative RUNPATH or RPATH entry")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
