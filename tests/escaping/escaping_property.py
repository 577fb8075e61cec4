#!/usr/bin/env python3
"""Texts from documents reach the report escaped, whatever they hold.

Generates installations from a seed whose texts are drawn from every
character the report holds back and from their near misses, runs the report
on each through our library, and requires of each run: exit status 0, an
empty standard error, no held-back character raw anywhere in the report but
the line breaks of its own layout (three more installations hold runs of them
longer than the blocks a document is written in), the device line and both tables' rows as
the rule below makes them from the documents, and the Configuration and
Runtime sections reading back as the same JSON values.

The rule, written here apart from the program's: U+0000 to U+001F, U+007F to
U+009F, U+061C, U+200E, U+200F, U+2028 to U+202E and U+2066 to U+2069 are
written as \\b \\t \\n \\f \\r, or \\u and four upper-case hex digits; inside a
JSON text (which escapes the C0 controls itself) the others alike.

usage: escaping_property.py BINARY [SEED [INSTALLATIONS]]

$REPORT_EMULATOR, when set, is the command that runs the binary (a cross
build under qemu).
"""

import json
import os
import random
import re
import shlex
import subprocess
import sys
import tempfile

HELD_BACK = (set(range(0x20)) | set(range(0x7F, 0xA0)) | {0x061C, 0x200E, 0x200F}
             | set(range(0x2028, 0x202F)) | set(range(0x2066, 0x206A)))
# Beside every range, characters whose UTF-8 shares bytes with one, and the
# characters of an escape spelt out.
NEAR_MISSES = [0x20, 0x7E, 0xA0, 0xA1, 0x061B, 0x061D, 0x200B, 0x200D, 0x2010, 0x2013,
               0x2027, 0x202F, 0x2065, 0x206A, 0x1200E, 0x1F600, ord("\\"), ord('"'),
               ord("u"), ord("0"), ord("B")]
# NUL is left out: a document with it in a string is not read at all.
DRAWN = sorted(HELD_BACK - {0}) + NEAR_MISSES * 3 + [ord(c) for c in "ab z"]
LETTERS = {0x08: "b", 0x09: "t", 0x0A: "n", 0x0C: "f", 0x0D: "r"}


def escaped(text, c0=True):
    out = []
    for ch in text:
        code = ord(ch)
        if code in HELD_BACK and (c0 or code >= 0x20):
            out.append("\\" + LETTERS[code] if code in LETTERS else "\\u%04X" % code)
        else:
            out.append(ch)
    return "".join(out)


def json_cell(value):
    # As jansson writes a value on one line; Python spells the C0 escapes it
    # makes in lower case, jansson in upper case.
    text = json.dumps(value, ensure_ascii=False)
    text = re.sub(r"\\u00([0-9a-f]{2})", lambda m: "\\u00" + m.group(1).upper(), text)
    return escaped(text, c0=False)


def left(text, width):
    return text + " " * max(0, width - len(text.encode()))


def right(text, width):
    return " " * max(0, width - len(text.encode())) + text


def draw(rng):
    return "".join(chr(rng.choice(DRAWN)) for _ in range(rng.randint(0, 12)))


def installation(rng):
    t = {name: draw(rng) for name in ("ip", "name", "latency", "profile", "class", "gain",
                                      "action", "key", "selection", "nice")}
    source = {"id": "s", "device": {"id": "d"}, "registeredName": t["name"], "port": 1,
              "latency": t["latency"], "soundProfile": t["profile"], "class": t["class"],
              "gainOffset": t["gain"],
              "activationSettings": {"actionActivated": [t["action"], {t["key"]: 1}]}}
    configuration = {
        "public": {"devices": [{"id": "d", "status": {"ipAddress": t["ip"]}}], "sources": [source]},
        "internal": {"sourceSelections": [{"id": "x", "source": {"id": "s"}}],
                     "schedulableSourceSelections": [
                         {"id": t["selection"], "niceName": t["nice"],
                          "sourceSelection": {"id": "x"}}]}}
    status = {draw(rng): draw(rng), "list": [draw(rng), {draw(rng): draw(rng)}]}
    return t, source, configuration, status


def across_blocks(rng, shift):
    """An installation whose status holds runs of held-back characters of
    two and three bytes far longer than the blocks a document is written in,
    shifted by `shift` bytes: over shifts 0, 1 and 2, some block boundary
    falls inside a character of each run, whatever the blocks' size."""
    t, source, configuration, _ = installation(rng)
    status = {"two bytes": "a" * shift + "\u0085" * 150000,
              "three bytes": "a" * shift + "\u2028\u202e" * 50000}
    return t, source, configuration, status


def expected_lines(t, source):
    row = " ".join([
        left(escaped(t["name"]), 30), left("1", 8), left("false", 10),
        left(escaped(t["latency"]), 15), left(escaped(t["profile"]), 15),
        left(escaped(t["class"]), 18), left(json_cell(source["gainOffset"]), 15),
        left("true", 15), right(json_cell(source["activationSettings"]["actionActivated"]), 15),
    ]) + "\n"
    device_line = "\nSources on the device with ip: " + escaped(t["ip"]) + "\n\n"
    scheduled_row = "\n" + " ".join([
        left(escaped(t["selection"]), 40), left(escaped(t["nice"]), 33),
        left(escaped(t["ip"]), 20), left(escaped(t["name"]), 20)])
    return device_line, row, scheduled_row


def section(report, title):
    for part in report.split("\n----- "):
        if part.startswith(title + " -----\n\n"):
            return part.split("\n\n", 1)[1]
    return None


def check(report, t, source, configuration, status):
    problems = []
    raw = sorted({"U+%04X" % ord(c) for c in report if ord(c) in HELD_BACK and c != "\n"})
    if raw:
        problems.append("raw in the report: " + " ".join(raw))
    device_line, row, scheduled_row = expected_lines(t, source)
    if device_line not in report:
        problems.append("device line, expected %r" % device_line)
    if row not in report:
        problems.append("sources row, expected %r" % row)
    if not report.endswith(scheduled_row):
        problems.append("scheduled row, expected %r" % scheduled_row)
    for title, document in (("Velmar Configuration", {"public": configuration["public"]}),
                            ("Velmar Runtime", status)):
        text = section(report, title)
        try:
            same = text is not None and json.loads(text) == document
        except ValueError:
            same = False
        if not same:
            problems.append(title + " does not read back as the document")
    return problems


def main():
    binary = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    command = shlex.split(os.environ.get("REPORT_EMULATOR", "")) + [binary]
    rng = random.Random(seed)
    failures = 0
    with tempfile.TemporaryDirectory() as directory:
        for case in range(count + 3):
            made = installation(rng) if case < count else across_blocks(rng, case - count)
            t, source, configuration, status = made
            # Half the documents spell everything beyond ASCII as \u escapes,
            # half hold it raw.
            ascii_only = bool(rng.getrandbits(1))
            for name, document in (("configuration.json", configuration),
                                   ("status.json", status)):
                with open(os.path.join(directory, name), "w", encoding="utf-8") as f:
                    json.dump(document, f, ensure_ascii=ascii_only)
            run = subprocess.run(command, env=dict(os.environ, VELMAR_IPC_DIR=directory),
                                 capture_output=True, check=False)
            problems = []
            if run.returncode != 0:
                problems.append("exit status %d" % run.returncode)
            if run.stderr:
                problems.append("standard error: %r" % run.stderr[:200])
            problems += check(run.stdout.decode("utf-8"), t, source, configuration, status)
            if problems:
                failures += 1
                print("installation %d of seed %d:" % (case, seed))
                for problem in problems:
                    print("  " + problem)
    print("%d installations, %d failed" % (count + 3, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
