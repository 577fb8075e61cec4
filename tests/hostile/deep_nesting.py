#!/usr/bin/env python3
"""Documents nested deeper than the parser takes, and the deepest it takes
under a small stack: nothing may overflow the stack, and each run exits 0
with an empty standard error. deep_nesting requires the exact report;
deep_nesting_small_stack compares two runs and checks one section against
its template.

usage: deep_nesting.py CASE BINARY
  deep_nesting BINARY
  deep_nesting_small_stack BINARY

$REPORT_EMULATOR, when set, is the command that runs the binary (a cross
build under qemu).
"""

import os
import resource
import sys
import tempfile

from report_runs import (SETTINGS_HEADER, CONFIGURATION_HEADER, RUNTIME_HEADER, SOURCES_HEADER,
                         DATA_STORE_HEADER, BOTH_HEADERS_ALONE, run_report_output, failures_of_run,
                         output_differences, check_exact, write, run_cases)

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


CASES = {
    "deep_nesting": lambda args: deep_nesting(args[0]),
    "deep_nesting_small_stack": lambda args: deep_nesting_small_stack(args[0]),
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, __doc__, sys.argv))
