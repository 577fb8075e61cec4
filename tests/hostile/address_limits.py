#!/usr/bin/env python3
"""Documents that json_loadb alone loads under an address-space limit load
under it through the fast parser too, and a sparse one too large for the
fast parser is missing before a byte of it is read.

usage: address_limits.py CASE BINARY
  under_address_limit BINARY  (native builds only: a sanitizer reserves more)

$REPORT_EMULATOR, when set, is the command that runs the binary (a cross
build under qemu).
"""

import os
import resource
import sys
import tempfile

from report_runs import (SETTINGS_HEADER, CONFIGURATION_HEADER, RUNTIME_HEADER, BOTH_HEADERS_ALONE,
                         run_report_output, failures_of_run, output_differences, write, run_cases)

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


CASES = {
    "under_address_limit": lambda args: under_address_limit(args[0]),
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, __doc__, sys.argv))
