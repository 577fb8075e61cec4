"""What the benchmark prints: the costs of every installation, their ratios,
and how they stand against the goals; at the end, the same as Markdown
tables for doc/benchmark.md."""

import os
import platform

REPORT_TO_FLOOR = 1.20
STAND_IN_TO_FLOOR = 1.10
DOUBLING_GROWTH = 2.2
RSS_TO_FLOOR = 1.10
REPORT_TO_PEER = 1.00
# Where a site's shape would make the look-ups quadratic: the growth per
# doubling of every shape, the report against the fastest peer at 40,000
# sources, and the growth from 10,000 to 40,000.
SCALING_GROWTH = 2.3
SCALING_REPORT_TO_PEER = 3.00
SCALING_SOURCES_AT = 40000
SCALING_FOURFOLD_GROWTH = 5.2

REPORT, STAND_IN, FLOOR, FLOOR_LOADB = "report", "report(stand-in)", "floor", "floor(json_loadb)"
OWN = (REPORT, STAND_IN, FLOOR, FLOOR_LOADB)


class Measured:
    """One installation and the programs timed on it."""

    def __init__(self, size, source_selections, shape, programs):
        self.size = size
        self.source_selections = source_selections
        self.shape = shape
        self.programs = programs
        self.by_name = {p.name: p for p in programs}
        self.peers = [p for p in programs if p.name not in OWN]

    def __getitem__(self, name):
        return self.by_name[name]

    def counts(self):
        """Devices, sources, schedulable selections, data store MB, source
        selections."""
        devices, sources, selections, mb = self.size
        chosen = self.source_selections
        return devices, sources, selections, mb, 3 * selections if chosen is None else chosen

    def fastest_peer(self, cpu=False):
        return min(self.peers, key=lambda p: p.median_cpu() if cpu else p.median_wall())

    def report_to_peer(self, cpu=False):
        """(report / the fastest peer, that peer)."""
        peer = self.fastest_peer(cpu)
        if cpu:
            return self[REPORT].median_cpu() / peer.median_cpu(), peer
        return self[REPORT].median_wall() / peer.median_wall(), peer

    def ratio(self, name, to):
        return self[name].median_wall() / self[to].median_wall()

    def rss_ratio(self):
        return self[REPORT].peak_rss_kib() / self[FLOOR_LOADB].peak_rss_kib()

    def label(self):
        devices, sources, selections, mb, source_selections = self.counts()
        text = ("{:,} devices, {:,} sources, {:,} schedulable of {:,} source selections, "
                "{:g} MB data store").format(devices, sources, selections, source_selections, mb)
        return text if self.shape == "grown" else text + ", shape " + self.shape


def cpu_model():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name") or line.startswith("Model"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or platform.machine()


def machine_line(peers):
    return "machine: %s, nproc %d, load %s; peers %s; python %s" % (
        cpu_model(), len(os.sched_getaffinity(0)),
        " ".join("%.2f" % x for x in os.getloadavg()),
        ", ".join(peer.name for peer in peers), platform.python_version())


def print_table(header, rows):
    widths = [max(len(str(row[i])) for row in [header] + rows) for i in range(len(header))]

    def line(row):
        cells = [str(row[0]).ljust(widths[0])]
        cells += [str(cell).rjust(width) for cell, width in zip(row[1:], widths[1:])]
        return "  ".join(cells).rstrip()

    print(line(header))
    print("  ".join("-" * w for w in widths))
    for row in rows:
        print(line(row))


def print_markdown(header, rows):
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for row in rows:
        print("| " + " | ".join(str(cell) for cell in row) + " |")


def verdict(value, limit):
    return "%.2f  (goal <= %.2f: %s)" % (value, limit, "met" if value <= limit else "MISSED")


def mib(kib):
    return "%.1f MiB" % (kib / 1024)


def print_size(measured):
    programs = measured.programs
    print_table(["program", "median s", "min s", "max s", "median cpu s", "peak RSS MiB"],
                [[p.name, "%.3f" % p.median_wall(), "%.3f" % min(p.walls), "%.3f" % max(p.walls),
                  "%.3f" % p.median_cpu(), "%.1f" % (p.peak_rss_kib() / 1024)] for p in programs])
    print()
    report = measured[REPORT]
    print("report/floor              " + verdict(measured.ratio(REPORT, FLOOR), REPORT_TO_FLOOR))
    print("report(stand-in)/floor    " + verdict(measured.ratio(STAND_IN, FLOOR),
                                                 STAND_IN_TO_FLOOR))
    for peer in measured.peers:
        print("report/%-18s %.2f" % (peer.name, report.median_wall() / peer.median_wall()))
    ratio, fastest = measured.report_to_peer()
    print("report/fastest peer       %s, %s" % (verdict(ratio, REPORT_TO_PEER), fastest.name))
    ratio, fastest = measured.report_to_peer(cpu=True)
    print("  by processor time       %.2f, %s" % (ratio, fastest.name))
    print("peak RSS report/floor     %.2f" % (report.peak_rss_kib()
                                              / measured[FLOOR].peak_rss_kib()))
    # The json_loadb floor loads as the library did before its fast loader:
    # the memory the report needed then.
    print("peak RSS report/floor(json_loadb) " + verdict(measured.rss_ratio(), RSS_TO_FLOOR))
    print("floor/floor(json_loadb)   %.2f" % measured.ratio(FLOOR, FLOOR_LOADB))


def is_doubling(smaller, larger):
    """The same shape, the sources double, and every other count doubles or
    stays."""
    if smaller.shape != larger.shape:
        return False
    before, after = smaller.counts(), larger.counts()
    return after[1] == 2 * before[1] and all(
        b in (a, 2 * a) for i, (a, b) in enumerate(zip(before, after)) if i != 1)


def doublings(results):
    """(smaller, larger) for every installation that another doubles."""
    return [(smaller, larger) for larger in results for smaller in results
            if is_doubling(smaller, larger)]


def growth(smaller, larger, name):
    return larger[name].median_wall() / smaller[name].median_wall()


def print_growth(results, limit=DOUBLING_GROWTH):
    """The growth of every program's median from an installation to its
    double, the report's next to the floor's."""
    pairs = doublings(results)
    if not pairs:
        print("no installation here doubles another")
        return
    names = list(OWN) + [p.name for p in results[0].peers]
    rows = []
    for smaller, larger in pairs:
        report, floor = growth(smaller, larger, REPORT), growth(smaller, larger, FLOOR)
        step = "{:,} -> {:,} sources".format(smaller.size[1], larger.size[1])
        if smaller.size[2] == larger.size[2]:
            step += ", {:,} schedulable selections".format(smaller.size[2])
        if smaller.shape != "grown":
            step += ", " + smaller.shape
        rows.append([step] + ["%.2f" % growth(smaller, larger, name) for name in names]
                    + ["%.2f" % (report / floor), verdict(report, limit)])
    print_table(["step"] + names + ["growth report/floor", "report growth"], rows)


def print_peer_at_largest(largest):
    ratio, fastest = largest.report_to_peer()
    print("report/fastest peer at the largest size %s, %s" % (verdict(ratio, REPORT_TO_PEER),
                                                              fastest.name))


def print_results(results):
    """The default run: one row an installation."""
    peers = [p.name for p in results[0].peers]
    rows = []
    for m in results:
        ratio, fastest = m.report_to_peer()
        cpu_ratio, cpu_fastest = m.report_to_peer(cpu=True)
        rows.append([m.label()]
                    + ["%.3f s" % m[name].median_wall() for name in list(OWN) + peers]
                    + ["%.2f" % m.ratio(REPORT, FLOOR), "%.2f" % m.ratio(STAND_IN, FLOOR),
                       "%.2f (%s)" % (ratio, fastest.name),
                       "%.2f (%s)" % (cpu_ratio, cpu_fastest.name),
                       "%s, %s (%.2f)" % (mib(m[REPORT].peak_rss_kib()),
                                          mib(m[FLOOR_LOADB].peak_rss_kib()), m.rss_ratio())])
    print("\n== for doc/benchmark.md: wall-clock medians")
    print_markdown(["installation", "report", "stand-in", "floor", "floor(json_loadb)"] + peers
                   + ["report/floor", "stand-in/floor", "report/fastest peer",
                      "report/fastest peer, cpu", "peak RSS report, floor(json_loadb)"], rows)


def steps_of(results, name):
    return ", ".join("%.2f" % growth(smaller, larger, name)
                     for smaller, larger in doublings(results)) or "-"


def print_scaling(by_shape):
    """by_shape: (shape, the Measured of its every N, in order)."""
    at_rows = []
    for shape, results in by_shape:
        print("\n== shape %s: growth of the median time from one size to the next" % shape)
        print_growth(results, SCALING_GROWTH)
        by_sources = {m.size[1]: m for m in results}
        at = by_sources.get(SCALING_SOURCES_AT)
        smallest = by_sources.get(SCALING_SOURCES_AT // 4)
        if at is None:
            continue
        ratio, fastest = at.report_to_peer()
        # On a busy machine the processor time of these one-threaded
        # programs says more than their wall-clock time.
        cpu_ratio, cpu_fastest = at.report_to_peer(cpu=True)
        fourfold = growth(smallest, at, REPORT) if smallest else None
        at_rows.append([shape, "%.3f" % at[REPORT].median_wall(),
                        "%.3f %s" % (fastest.median_wall(), fastest.name),
                        verdict(ratio, SCALING_REPORT_TO_PEER),
                        "%.2f %s" % (cpu_ratio, cpu_fastest.name),
                        verdict(fourfold, SCALING_FOURFOLD_GROWTH) if fourfold else "-"])
    if at_rows:
        print("\n== at %s sources" % "{:,}".format(SCALING_SOURCES_AT))
        print_table(["shape", "report s", "fastest peer s", "report/fastest peer",
                     "by cpu", "report %d -> %d" % (SCALING_SOURCES_AT // 4, SCALING_SOURCES_AT)],
                    at_rows)

    peers = [p.name for p in by_shape[0][1][0].peers]
    rows = []
    for shape, results in by_shape:
        for m in results:
            ratio, fastest = m.report_to_peer()
            cpu_ratio, cpu_fastest = m.report_to_peer(cpu=True)
            rows.append([shape, "{:,}".format(m.size[1]), "%.3f s" % m[REPORT].median_wall(),
                         "%.3f s" % m[FLOOR].median_wall()]
                        + ["%.3f s" % m[name].median_wall() for name in peers]
                        + ["%.2f (%s)" % (ratio, fastest.name),
                           "%.2f (%s)" % (cpu_ratio, cpu_fastest.name)])
    print("\n== for doc/benchmark.md: wall-clock medians at every N")
    print_markdown(["shape", "N", "report", "floor"] + peers
                   + ["report/fastest peer", "report/fastest peer, cpu"], rows)

    rows = []
    for shape, results in by_shape:
        by_sources = {m.size[1]: m for m in results}
        at, smallest = by_sources.get(SCALING_SOURCES_AT), by_sources.get(SCALING_SOURCES_AT // 4)
        pairs = doublings(results)
        ratios = ", ".join("%.2f" % (growth(s, l, REPORT) / growth(s, l, FLOOR)) for s, l in pairs)
        fourfold = ("%.2f, %.2f" % (growth(smallest, at, REPORT), growth(smallest, at, FLOOR))
                    if at and smallest else "-")
        rows.append([shape, steps_of(results, REPORT), steps_of(results, FLOOR), ratios or "-",
                     fourfold])
    print("\n== for doc/benchmark.md: growth per doubling")
    print_markdown(["shape", "report", "floor", "growth report/floor",
                    "report, floor %s -> %s" % ("{:,}".format(SCALING_SOURCES_AT // 4),
                                                "{:,}".format(SCALING_SOURCES_AT))], rows)
