"""Running one program of the benchmark and keeping what each run cost."""

import os
import random
import statistics
import subprocess
import tempfile


class BenchError(Exception):
    pass


def run_once(launcher, argv, env, stdout):
    """Runs argv once through bench_measure, with stdout to the open file
    `stdout`. Returns (wall seconds, cpu seconds, peak RSS in KiB, exit
    status, stderr bytes)."""
    with tempfile.NamedTemporaryFile("r") as result, tempfile.TemporaryFile() as err:
        subprocess.run([launcher, result.name] + argv, stdin=subprocess.DEVNULL, stdout=stdout,
                       stderr=err, env=env, check=True)
        wall, cpu, rss, status = result.read().split()
        err.seek(0)
        return float(wall), float(cpu), int(rss), int(status), err.read()


class Program:
    """One program under test, with the costs of its timed runs."""

    def __init__(self, name, launcher, argv, env):
        self.name = name
        self.launcher = launcher
        self.argv = argv
        self.env = env
        self.walls, self.cpus, self.rss_kib = [], [], []

    def _run(self, stdout):
        wall, cpu, rss, status, err = run_once(self.launcher, self.argv, self.env, stdout)
        # Every program here succeeds silently on a well-formed installation;
        # anything else means its time measures something else.
        if status != 0 or err:
            raise BenchError("%s: %s exited with %d%s" % (
                self.name, " ".join(self.argv), status,
                ", stderr:\n  " + err.decode("utf-8", "replace").rstrip() if err else ""))
        return wall, cpu, rss

    def output(self, path):
        """Runs once untimed, writing stdout to `path`, and returns the bytes."""
        with open(path, "wb") as out:
            self._run(out)
        with open(path, "rb") as written:
            return written.read()

    def measure(self):
        with open(os.devnull, "wb") as out:
            wall, cpu, rss = self._run(out)
        self.walls.append(wall)
        self.cpus.append(cpu)
        self.rss_kib.append(rss)

    def median_wall(self):
        return statistics.median(self.walls)

    def median_cpu(self):
        return statistics.median(self.cpus)

    def peak_rss_kib(self):
        return max(self.rss_kib)


def interleave(programs, rounds, seed=20270102):
    """Runs every program once per round, in an order drawn anew for each
    round from a fixed seed: a slow spell of the machine falls on all of them
    alike, and no program always runs right after the same one, whose exit
    leaves the machine's memory and caches as it leaves them."""
    order = random.Random(seed)
    for _ in range(rounds):
        shuffled = list(programs)
        order.shuffle(shuffled)
        for program in shuffled:
            program.measure()
