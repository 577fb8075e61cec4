#!/usr/bin/env python3
"""A data store too big to keep as a fixture prints whole, masked, byte for
byte, compared as a stream with a report worked out from templates.

usage: big_document.py CASE BINARY [MINIMUM_BYTES]
  big_document BINARY [MINIMUM_BYTES]

$REPORT_EMULATOR, when set, is the command that runs the binary (a cross
build under qemu).
"""

import os
import sys
import tempfile

from report_runs import (DATA_STORE_HEADER, BOTH_HEADERS_ALONE, run_report, failures_of_run,
                         first_difference, context, run_cases)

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


CASES = {
    "big_document": lambda args: big_document(
        args[0], int(args[1]) if len(args) > 1 else 100_000_000),
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, __doc__, sys.argv))
