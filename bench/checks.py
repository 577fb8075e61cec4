"""Checks that the programs timed side by side do the work they stand for.

A floor that skipped a mask, a peer that printed other documents or a report
that did not load the stand-in library would each make a ratio meaningless,
so every size is checked before it is timed.
"""

import json
import os
import re
import subprocess

from timing import BenchError

TABLE_TITLES = (b"Velmar Sources", b"Velmar ZENTRAS and line-in sources used in audio-scheduler")
DOCUMENT_TITLES = (b"Velmar Settings", b"Velmar Configuration", b"Velmar Runtime", b"Data store")


def header_line(title):
    return b"\n----- " + title + b" -----\n\n"


def without_tables(report):
    """The report less its two table sections: what the floor must print."""
    start = report.find(header_line(TABLE_TITLES[0]))
    end = report.find(header_line(DOCUMENT_TITLES[3]))
    if start < 0 or end < start:
        raise BenchError("the report lacks its sources table or its data store section")
    return report[:start] + report[end:]


def check_floor(report, floor):
    if without_tables(report) != floor:
        raise BenchError("the floor's output is not the report's less its two tables")


def documents_of(floor):
    """The four documents the floor printed, parsed, in order."""
    documents = []
    rest = floor
    for title in DOCUMENT_TITLES:
        header = header_line(title)
        if not rest.startswith(header):
            raise BenchError("the floor's output lacks the section %r" % title.decode())
        rest = rest[len(header):]
        end = len(rest)
        for following in DOCUMENT_TITLES:
            at = rest.find(b"\n" + header_line(following))
            if 0 <= at < end:
                end = at
        documents.append(json.loads(rest[:end]))
        rest = rest[end + 1:]
    return documents


def parse_sequence(text):
    decoder = json.JSONDecoder()
    values, at = [], 0
    text = text.decode("utf-8")
    while True:
        while at < len(text) and text[at].isspace():
            at += 1
        if at == len(text):
            return values
        value, at = decoder.raw_decode(text, at)
        values.append(value)


def difference(floor, peer, where="$"):
    """Where two parsed documents differ as JSON values, or None.

    A peer writes numbers and orders members its own way: jq 1.6 writes the
    floor's 3.0 as 3, gojq sorts the keys. A number is the same when it is the
    same number: Python compares an integer with a float exactly, so a large
    integer that came back rounded to a float is a difference. true is not 1,
    nor false 0, as Python would have it."""
    numbers = (int, float)
    if isinstance(floor, bool) or isinstance(peer, bool):
        same = type(floor) is type(peer) and floor == peer
    elif isinstance(floor, numbers) and isinstance(peer, numbers):
        same = floor == peer
    elif isinstance(floor, dict) and isinstance(peer, dict):
        for key in list(floor) + [key for key in peer if key not in floor]:
            if key not in floor or key not in peer:
                return "%s.%s: %s" % (where, key, "only the floor's" if key in floor
                                      else "only the peer's")
            found = difference(floor[key], peer[key], "%s.%s" % (where, key))
            if found:
                return found
        return None
    elif isinstance(floor, list) and isinstance(peer, list):
        if len(floor) != len(peer):
            return "%s: %d elements against %d" % (where, len(floor), len(peer))
        for index, (a, b) in enumerate(zip(floor, peer)):
            found = difference(a, b, "%s[%d]" % (where, index))
            if found:
                return found
        return None
    else:
        same = type(floor) is type(peer) and floor == peer
    return None if same else "%s: %r against %r" % (where, floor, peer)


def check_peer(floor, peer, name="the peer"):
    documents = documents_of(floor)
    printed = parse_sequence(peer)
    if len(printed) != len(documents):
        raise BenchError("%s prints %d documents, not the floor's %d" % (
            name, len(printed), len(documents)))
    for title, document, value in zip(DOCUMENT_TITLES, documents, printed):
        found = difference(document, value)
        if found:
            raise BenchError("%s does not print the floor's %s: %s" % (
                name, title.decode(), found))


def check_library(report_argv, env, library_dir):
    """The report must load its libvelmarutils.so.0 from `library_dir`."""
    traced = subprocess.run(report_argv, env=dict(env, LD_TRACE_LOADED_OBJECTS="1"),
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    wanted = os.path.realpath(os.path.join(library_dir, "libvelmarutils.so.0"))
    # "\tNAME => PATH (0xADDRESS)", the path as it is, blanks and all.
    for line in traced.stdout.decode("utf-8", "replace").splitlines():
        loaded = re.fullmatch(r"\s*(\S+) => (.*?)(?: \(0x[0-9a-f]+\))?", line)
        if loaded and loaded.group(1) == "libvelmarutils.so.0":
            found = loaded.group(2)
            if os.path.realpath(found) == wanted:
                return
            raise BenchError("the report loads %s, not %s" % (found, wanted))
    raise BenchError("the report does not load libvelmarutils.so.0")
