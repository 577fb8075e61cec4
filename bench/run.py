#!/usr/bin/env python3
"""Times velmar-serverreport against its floors, stand-in and jq-like peers.

Usage: run.py BUILD_DIR [--size D:S:SEL:MB]... [--rounds N] [--keep DIR]
              [--source-selections N] [--shape SHAPE]... [--seed N]
              [--peer-root DIR | --make-peer-root DIR]...
       run.py BUILD_DIR --scaling [--scaling-n N[,N]...]... [--shape SHAPE]...
              [--rounds N] [--keep DIR] [--seed N]
              [--peer-root DIR | --make-peer-root DIR]...

BUILD_DIR is the project's CMake build directory (Release). For every size an
installation is generated, every program is checked for doing the work it
stands for, and then all are timed in interleaved rounds with stdout to
/dev/null. The peers are the host's jq and gojq and those of every peer root,
a Debian root that --make-peer-root makes with mmdebstrap.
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
import peers as peer_tools
import summary
from installation_configuration import SHAPES
from timing import BenchError, Program, interleave

HERE = os.path.dirname(os.path.abspath(__file__))
# 25,000 and 50,000 sources with 100 schedulable of 300 source selections and
# with 300 of 900, then a site of 1,000 schedulable selections.
SIZES = ["2500:25000:100:5", "5000:50000:100:10", "2500:25000:300:5", "5000:50000:300:10",
         "5000:50000:1000:10"]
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


def parse_counts(text):
    try:
        counts = [int(n) for n in text.split(",")]
    except ValueError:
        raise argparse.ArgumentTypeError("not N[,N]...: %r" % text)
    if min(counts) < 1:
        raise argparse.ArgumentTypeError("not positive: %r" % text)
    return counts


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
    """The report's mask lists, for the peers, written before any timing."""
    path = os.path.join(scratch, "masks.json")
    with open(path, "wb") as f:
        subprocess.run([os.path.join(build, "bench", "bench_mask_lists")], stdout=f, check=True)
    return path


def programs_for(build, installation, masks, peers):
    """The report, its stand-in and the two floors, then every peer."""
    report = os.path.join(build, "serverreport", "velmar-serverreport")
    stand_in_dir = os.path.join(build, "bench", "free-lookups")
    env = dict(os.environ, VELMAR_IPC_DIR=installation)
    env.pop("LD_LIBRARY_PATH", None)
    stand_in_env = dict(env, LD_LIBRARY_PATH=stand_in_dir)
    launcher = os.path.join(build, "bench", "bench_measure")
    peer_script = ["/bin/sh", os.path.join(HERE, "jq_peer.sh"), masks, installation]
    return ([Program(summary.REPORT, launcher, [report], env),
             Program(summary.STAND_IN, launcher, [report], stand_in_env),
             Program(summary.FLOOR, launcher, [os.path.join(build, "bench", "bench_floor")], env),
             Program(summary.FLOOR_LOADB, launcher,
                     [os.path.join(build, "bench", "bench_floor_loadb")], env)]
            + [Program(peer.name, launcher, peer_script + peer.command, env) for peer in peers],
            stand_in_dir)


def check(programs, stand_in_dir, build, scratch):
    report, stand_in, floor, floor_loadb = programs[:4]
    checks.check_library(report.argv, report.env, os.path.join(build, "util", "src"))
    checks.check_library(stand_in.argv, stand_in.env, stand_in_dir)
    path = os.path.join(scratch, "stdout")
    floor_out = floor.output(path)
    checks.check_floor(report.output(path), floor_out)
    checks.check_floor(stand_in.output(path), floor_out)
    if floor_loadb.output(path) != floor_out:
        raise BenchError("the json_loadb floor's output is not the floor's")
    for peer in programs[4:]:
        checks.check_peer(floor_out, peer.output(path), peer.name)
    os.unlink(path)


def run_sizes(build, root, scratch, seed, rounds, runs, peers):
    """runs: (size, source selections, shape) in order; gives the Measured of
    each."""
    results = []
    masks = write_mask_lists(build, scratch)
    for size, source_selections, shape in runs:
        print("\n== %d devices, %d sources, %d schedulable selections, %g MB data store" % size
              + ("" if source_selections is None else ", %d source selections" % source_selections)
              + ("" if shape == "grown" else ", shape " + shape))
        installation = generate(size, root, seed, source_selections, shape)
        programs, stand_in_dir = programs_for(build, installation, masks, peers)
        check(programs, stand_in_dir, build, scratch)
        interleave(programs, rounds)
        measured = summary.Measured(size, source_selections, shape, programs)
        summary.print_size(measured)
        results.append(measured)
    return results


def find_peers(args):
    """Every peer there is, the roots made first where asked; at least one."""
    roots = []
    for make, root in args.peer_roots:
        root = os.path.abspath(root)
        if make:
            peer_tools.make_root(root)
        roots.append(root)
    peers = peer_tools.find_peers(roots)
    if not peers:
        raise BenchError("no jq-like peer: neither jq nor gojq on PATH or in a peer root")
    return peers


class PeerRoot(argparse.Action):
    """--peer-root and --make-peer-root, in the order given."""

    def __call__(self, parser, namespace, value, option_string=None):
        namespace.peer_roots.append((self.const, value))


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the project's CMake build directory")
    parser.add_argument("--size", action="append", type=parse_size, metavar="D:S:SEL:MB",
                        help="devices:sources:schedulable selections:data store MB, repeatable "
                             "(default %s)" % ", ".join(SIZES))
    parser.add_argument("--rounds", type=int, default=11, help="timed rounds per size (default 11)")
    parser.add_argument("--keep", metavar="DIR", help="generate into DIR and reuse it next time")
    parser.add_argument("--source-selections", type=int, metavar="N",
                        help="source selections in every installation (default: the "
                             "generator's, three per schedulable selection)")
    parser.add_argument("--shape", action="append", choices=SHAPES,
                        help="how the schedulable selections' chains resolve, repeatable "
                             "(default grown; with --scaling every shape)")
    parser.add_argument("--scaling", action="store_true",
                        help="every shape at N sources, N schedulable and N source selections "
                             "on one device, N = %s" % ", ".join(map(str, SCALING_SOURCES)))
    parser.add_argument("--scaling-n", action="append", type=parse_counts, metavar="N[,N]...",
                        help="with --scaling, only these N (say 40000,80000), repeatable")
    parser.add_argument("--peer-root", dest="peer_roots", action=PeerRoot, const=False,
                        default=[], metavar="DIR",
                        help="also time the jq and gojq of the Debian root DIR, run with its own "
                             "loader and libraries, repeatable")
    parser.add_argument("--make-peer-root", dest="peer_roots", action=PeerRoot, const=True,
                        metavar="DIR",
                        help="as --peer-root, first making DIR with mmdebstrap (%s's jq and gojq, "
                             "variant %s) unless it holds them already"
                             % (peer_tools.PEER_SUITE, peer_tools.PEER_VARIANT))
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args(argv)
    if args.scaling and (args.size or args.source_selections is not None):
        parser.error("--scaling sets the sizes and source selections itself")
    if args.scaling_n and not args.scaling:
        parser.error("--scaling-n goes with --scaling")
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    sizes = args.size or [parse_size(s) for s in SIZES]
    shapes = list(dict.fromkeys(args.shape or (SHAPES if args.scaling else ["grown"])))
    scaling_sources = sorted({n for ns in args.scaling_n for n in ns}) if args.scaling_n \
        else SCALING_SOURCES
    build = os.path.abspath(args.build)

    temporary = None if args.keep else tempfile.TemporaryDirectory(prefix="velmar-bench-")
    root = args.keep or temporary.name
    os.makedirs(root, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="velmar-bench-out-")
    try:
        peers = find_peers(args)
        print(summary.machine_line(peers))
        print("%d interleaved rounds per size; wall-clock times, stdout to /dev/null" % args.rounds)
        if args.scaling:
            by_shape = []
            for shape in shapes:
                runs = [((1, n, n, SCALING_DATA_STORE_MB), n, shape) for n in scaling_sources]
                by_shape.append((shape, run_sizes(build, root, scratch, args.seed, args.rounds,
                                                  runs, peers)))
            summary.print_scaling(by_shape)
        else:
            results = run_sizes(build, root, scratch, args.seed, args.rounds,
                                [(size, args.source_selections, shape)
                                 for shape in shapes for size in sizes], peers)
            if len(results) > 1:
                print("\n== growth of the median time from an installation to its double")
                summary.print_growth(results)
                summary.print_peer_at_largest(max(results, key=lambda m: m.counts()))
            summary.print_results(results)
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
