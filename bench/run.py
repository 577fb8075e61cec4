#!/usr/bin/env python3
"""Times velmar-serverreport against the floor, the stand-in library and jq.

Usage: run.py BUILD_DIR [--size D:S:SEL:MB]... [--rounds N] [--keep DIR]
              [--source-selections N] [--shape SHAPE] [--seed N]
       run.py BUILD_DIR --scaling [--rounds N] [--keep DIR] [--seed N]

BUILD_DIR is the project's CMake build directory (Release). For every size an
installation is generated, the five programs are checked for doing the work
they stand for, and then timed in interleaved rounds with stdout to /dev/null.
With --scaling the sizes are those of a site whose look-ups would grow with
the square of its size: N sources on one device, N schedulable and N source
selections, N from 10,000 to 80,000, in each shape of the selections.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import checks
import summary
from installation_configuration import SHAPES
from timing import BenchError, Program, interleave

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = ["2500:25000:100:5", "5000:50000:100:10"]
SCALING_SOURCES = [10000, 20000, 40000, 80000]
SCALING_DATA_STORE_MB = 0.1  # small, so that the configuration is nearly all the work


def parse_size(text):
    try:
        devices, sources, selections, mb = text.split(":")
        size = (int(devices), int(sources), int(selections), float(mb))
    except ValueError:
        raise argparse.ArgumentTypeError("not DEVICES:SOURCES:SELECTIONS:MB: %r" % text)
    if min(size) < 0:
        raise argparse.ArgumentTypeError("negative: %r" % text)
    return size


def generate(size, root, seed, source_selections, shape):
    devices, sources, selections, mb = size
    name = "d%d-s%d-sel%d-mb%g-seed%d" % (devices, sources, selections, mb, seed)
    options = []
    if source_selections is not None:
        name += "-ss%d" % source_selections
        options = ["--source-selections", str(source_selections)]
    if shape != "grown":
        name += "-" + shape
        options += ["--shape", shape]
    out = os.path.join(root, name)
    script = os.path.join(HERE, "generate_installation.py")
    argv = [sys.executable, script, out,
            "--devices", str(devices), "--sources", str(sources), "--selections", str(selections),
            "--data-store-mb", repr(mb), "--seed", str(seed), "--quiet"] + options
    # A kept installation is reused only when made by the same command.
    stamp = os.path.join(out, "generated-by")
    made_by = " ".join(argv[1:]) + "\n%d\n" % os.stat(script).st_mtime_ns
    try:
        with open(stamp) as f:
            if f.read() == made_by:
                return out
    except OSError:
        pass
    started = time.perf_counter()
    subprocess.run(argv, check=True)
    with open(stamp, "w") as f:
        f.write(made_by)
    print("generated in %.1f s" % (time.perf_counter() - started))
    return out


def write_mask_lists(build, scratch):
    """The report's mask lists, for the jq peer, written before any timing."""
    path = os.path.join(scratch, "masks.json")
    with open(path, "wb") as f:
        subprocess.run([os.path.join(build, "bench", "bench_mask_lists")], stdout=f, check=True)
    return path


def programs_for(build, installation, masks):
    report = os.path.join(build, "serverreport", "velmar-serverreport")
    stand_in_dir = os.path.join(build, "bench", "free-lookups")
    env = dict(os.environ, VELMAR_IPC_DIR=installation)
    env.pop("LD_LIBRARY_PATH", None)
    stand_in_env = dict(env, LD_LIBRARY_PATH=stand_in_dir)
    launcher = os.path.join(build, "bench", "bench_measure")
    return ([Program("report", launcher, [report], env),
             Program("report(stand-in)", launcher, [report], stand_in_env),
             Program("floor", launcher, [os.path.join(build, "bench", "bench_floor")], env),
             Program("floor(json_loadb)", launcher,
                     [os.path.join(build, "bench", "bench_floor_loadb")], env),
             Program("jq", launcher,
                     ["/bin/sh", os.path.join(HERE, "jq_peer.sh"), masks, installation], env)],
            stand_in_dir)


def check(programs, stand_in_dir, build, scratch):
    report, stand_in, floor, floor_loadb, peer = programs
    checks.check_library(report.argv, report.env, os.path.join(build, "util", "src"))
    checks.check_library(stand_in.argv, stand_in.env, stand_in_dir)
    path = os.path.join(scratch, "stdout")
    floor_out = floor.output(path)
    checks.check_floor(report.output(path), floor_out)
    checks.check_floor(stand_in.output(path), floor_out)
    if floor_loadb.output(path) != floor_out:
        raise BenchError("the json_loadb floor's output is not the floor's")
    checks.check_peer(floor_out, peer.output(path))
    os.unlink(path)


def run_sizes(build, root, scratch, seed, rounds, runs):
    """runs: (size, source selections, shape) in order; gives (size, programs
    by name) for each."""
    results = []
    masks = write_mask_lists(build, scratch)
    for size, source_selections, shape in runs:
        print("\n== %d devices, %d sources, %d schedulable selections, %g MB data store" % size
              + ("" if source_selections is None else ", %d source selections" % source_selections)
              + ("" if shape == "grown" else ", shape " + shape))
        installation = generate(size, root, seed, source_selections, shape)
        programs, stand_in_dir = programs_for(build, installation, masks)
        check(programs, stand_in_dir, build, scratch)
        interleave(programs, rounds)
        summary.print_size(*([programs] + programs))
        results.append((size, {p.name: p for p in programs}))
    return results


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the project's CMake build directory")
    parser.add_argument("--size", action="append", type=parse_size, metavar="D:S:SEL:MB",
                        help="devices:sources:schedulable selections:data store MB, repeatable "
                             "(default %s)" % " and ".join(SIZES))
    parser.add_argument("--rounds", type=int, default=11, help="timed rounds per size (default 11)")
    parser.add_argument("--keep", metavar="DIR", help="generate into DIR and reuse it next time")
    parser.add_argument("--source-selections", type=int, metavar="N",
                        help="source selections in every installation (default: the "
                             "generator's, three per schedulable selection)")
    parser.add_argument("--shape", choices=SHAPES, default="grown",
                        help="how the schedulable selections' chains resolve (default grown)")
    parser.add_argument("--scaling", action="store_true",
                        help="every shape at N sources, N schedulable and N source selections "
                             "on one device, N = %s" % ", ".join(map(str, SCALING_SOURCES)))
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args(argv)
    if args.scaling and (args.size or args.source_selections is not None
                         or args.shape != "grown"):
        parser.error("--scaling sets the sizes, source selections and shapes itself")
    sizes = args.size or [parse_size(s) for s in SIZES]
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    if not shutil.which("jq"):
        parser.error("jq is not on PATH")
    build = os.path.abspath(args.build)

    jq_version = subprocess.run(["jq", "--version"], capture_output=True, text=True).stdout.strip()
    print(summary.machine_line(jq_version))
    print("%d interleaved rounds per size; wall-clock times, stdout to /dev/null" % args.rounds)

    temporary = None if args.keep else tempfile.TemporaryDirectory(prefix="velmar-bench-")
    root = args.keep or temporary.name
    os.makedirs(root, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="velmar-bench-out-")
    try:
        if args.scaling:
            by_shape = []
            for shape in SHAPES:
                runs = [((1, n, n, SCALING_DATA_STORE_MB), n, shape) for n in SCALING_SOURCES]
                by_shape.append((shape, run_sizes(build, root, scratch, args.seed, args.rounds,
                                                  runs)))
            summary.print_scaling(by_shape)
        else:
            results = run_sizes(build, root, scratch, args.seed, args.rounds,
                                [(size, args.source_selections, args.shape) for size in sizes])
            if len(results) > 1:
                print("\n== growth of the median time from one size to the next")
                summary.print_growth(results)
                summary.print_peer_at_largest(results[-1][1])
    except BenchError as error:
        print("FAILED: %s" % error, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
        if temporary:
            temporary.cleanup()
    return 0


if __name__ == "__main__":
    sys.exit(main())
