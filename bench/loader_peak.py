#!/usr/bin/env python3
"""Peak memory of one fetch, through the library's loader and through
json_loadb alone, for kinds of document whose trees and texts differ most.

Usage: loader_peak.py BUILD_DIR [--keep DIR]

BUILD_DIR is a CMake build directory with the benchmark programs (Release).
Each document is the data store of an installation of its own, fetched by
bench_fetch_one and bench_fetch_one_loadb, each started from bench_measure so
that the peak resident set is the fetch's own. Then the array of small
integers is fetched under address-space limits, to show at which limit
each loader still loads it.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def records(out, megabytes):
    """Objects of a number, a string and an array: a typical large document."""
    with open(out, "w") as f:
        f.write('{"records": [')
        written, i = 0, 0
        while written < megabytes * 1000000:
            chunk = ",".join('{"id": %d, "name": "record %d", "tags": ["a", "b"]}' % (n, n)
                             for n in range(i, i + 10000))
            f.write(("," if i else "") + chunk)
            written += len(chunk) + 1
            i += 10000
        f.write("]}\n")


def integers(out, count):
    """One digit each: two bytes of text, a tape entry and a jansson value."""
    with open(out, "w") as f:
        f.write("[" + ",".join(str(n % 10) for n in range(count)) + "]\n")


def duplicate_keys(out, count):
    """One key over and over: the text is large, jansson's tree one member."""
    with open(out, "w") as f:
        f.write("{" + ", ".join(['"key": 12'] * count) + "}\n")


def huge_string(out, megabytes):
    with open(out, "w") as f:
        f.write('"' + "x" * (megabytes * 1000000) + '"\n')


DOCUMENTS = [
    ("100 MB of records", lambda out: records(out, 100)),
    ("10 million integers", lambda out: integers(out, 10000000)),
    ("1 million duplicate keys", lambda out: duplicate_keys(out, 1000000)),
    ("one 100 MB string", lambda out: huge_string(out, 100)),
    ("500,000 integers", lambda out: integers(out, 500000)),
]


def measure(build, program, installation, scratch, limit_kb=None):
    """(peak resident set in KiB, whether the document was had)."""
    result = os.path.join(scratch, "result")
    argv = [os.path.join(build, "bench", "bench_measure"), result,
            os.path.join(build, "bench", program)]
    if limit_kb:
        argv = ["sh", "-c", 'ulimit -v %d && exec "$@"' % limit_kb, "sh"] + argv
    environment = dict(os.environ, VELMAR_IPC_DIR=installation)
    subprocess.run(argv, env=environment, check=True)
    with open(result) as f:
        _wall, _cpu, rss, status = f.read().split()
    return int(rss), status == "0"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--keep", help="generate the documents here and keep them")
    args = parser.parse_args()
    root = args.keep or tempfile.mkdtemp(prefix="velmar-loader-peak.")
    try:
        print("| document | text | fast path | json_loadb | fast / json_loadb |")
        print("|---|---|---|---|---|")
        installations = {}
        for name, write in DOCUMENTS:
            installation = os.path.join(root, name.replace(" ", "-").replace(",", ""))
            os.makedirs(installation, exist_ok=True)
            document = os.path.join(installation, "data-store.json")
            if not os.path.exists(document):
                write(document)
            installations[name] = installation
            fast, fast_loaded = measure(args.build, "bench_fetch_one", installation, root)
            loadb, loadb_loaded = measure(args.build, "bench_fetch_one_loadb", installation, root)
            if not (fast_loaded and loadb_loaded):
                sys.exit("loader_peak.py: %s was not loaded" % name)
            text = os.path.getsize(document) / 1e6
            print("| %s | %.1f MB | %d kB | %d kB | %.2f |" % (name, text, fast, loadb,
                                                             fast / loadb))
        print()
        print("500,000 integers under an address-space limit (ulimit -v), loaded or not:")
        installation = installations["500,000 integers"]
        for limit_mb in range(20, 42, 2):
            had = [measure(args.build, program, installation, root, limit_mb * 1024)[1]
                   for program in ("bench_fetch_one", "bench_fetch_one_loadb")]
            print("  %d MB: fast path %s, json_loadb %s" % (
                limit_mb, *("loaded" if h else "null" for h in had)))
    finally:
        if not args.keep:
            shutil.rmtree(root)


if __name__ == "__main__":
    main()
