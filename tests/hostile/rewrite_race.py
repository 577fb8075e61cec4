#!/usr/bin/env python3
"""Documents rewritten, by rename and in place, while the report runs again
and again: each section shows one of the two versions, or the section of a
missing document, taken section by section from the expected reports of the
two versions.

usage: rewrite_race.py CASE BINARY VERSION_A_DIR VERSION_B_DIR [RUNS]
  rewritten_while_running BINARY VERSION_A_DIR VERSION_B_DIR [RUNS]

$REPORT_EMULATOR, when set, is the command that runs the binary (a cross
build under qemu).
"""

import os
import sys
import tempfile
import threading
import time

from report_runs import (SETTINGS_HEADER, SECTION_HEADERS, run_report, failures_of_run, write,
                         run_cases)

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


CASES = {
    "rewritten_while_running": lambda args: rewritten_while_running(
        args[0], args[1], args[2], int(args[3]) if len(args) > 3 else 200),
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, __doc__, sys.argv))
