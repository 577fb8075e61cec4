#!/usr/bin/env python3
"""Writes a large, well-formed installation: the four documents the report reads.

Usage: generate_installation.py DIR [--devices N] [--sources N] [--selections N]
       [--source-selections N] [--shape grown|misses|far] [--data-store-mb MB]
       [--seed N] [--quiet]

The documents are compact UTF-8 JSON with a final line break; the same seed
and parameters give the same bytes. A MB is 1,000,000 bytes.
"""

import argparse
import json
import os
import random
import sys

from installation_configuration import SHAPES, make_configuration
from installation_documents import make_data_store, make_settings, make_status


def encode(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


def write(path, value):
    data = encode(value) + b"\n"
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)
    return len(data)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir")
    parser.add_argument("--devices", type=int, default=2500)
    parser.add_argument("--sources", type=int, default=25000)
    parser.add_argument("--selections", type=int, default=100,
                        help="schedulable source selections (default 100)")
    parser.add_argument("--source-selections", type=int,
                        help="source selections, at least one per schedulable one "
                             "(default three per schedulable one)")
    parser.add_argument("--shape", choices=SHAPES, default="grown",
                        help="how the schedulable selections' chains resolve (default grown)")
    parser.add_argument("--data-store-mb", type=float, default=5.0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args(argv)
    if args.source_selections is None:
        args.source_selections = 3 * args.selections
    for name in ("devices", "sources", "selections", "source_selections", "data_store_mb"):
        if getattr(args, name) < 0:
            parser.error("--%s must not be negative" % name.replace("_", "-"))

    os.makedirs(args.dir, exist_ok=True)
    # A stream of its own for each document, so that changing one parameter
    # leaves the documents that do not depend on it as they were.
    configuration = make_configuration(random.Random("%d/configuration" % args.seed),
                                       args.devices, args.sources, args.selections,
                                       args.source_selections, args.shape)
    documents = {
        "settings.json": make_settings(random.Random("%d/settings" % args.seed)),
        "configuration.json": configuration,
        "status.json": make_status(random.Random("%d/status" % args.seed), configuration),
        "data-store.json": make_data_store(random.Random("%d/data-store" % args.seed),
                                           int(args.data_store_mb * 1_000_000) - 1,
                                           lambda value: len(encode(value))),
    }
    for name, document in documents.items():
        size = write(os.path.join(args.dir, name), document)
        if not args.quiet:
            print("%-20s %12d bytes" % (name, size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
