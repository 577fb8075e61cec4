"""What the benchmark prints: the costs of every size, their ratios, and how
they stand against the goals."""

import os
import platform

REPORT_TO_FLOOR = 1.20
STAND_IN_TO_FLOOR = 1.10
DOUBLING_GROWTH = 2.2
RSS_TO_FLOOR = 1.10
REPORT_TO_JQ = 1.00
# Where a site's shape would make the look-ups quadratic: the growth per
# doubling of every shape, the report against jq at 40,000 sources, and the
# growth from 10,000 to 40,000.
SCALING_GROWTH = 2.3
SCALING_REPORT_TO_JQ = 3.00
SCALING_SOURCES_AT = 40000
SCALING_FOURFOLD_GROWTH = 5.2


def cpu_model():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name") or line.startswith("Model"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or platform.machine()


def machine_line(jq_version):
    return "machine: %s, nproc %d, load %s; %s, python %s" % (
        cpu_model(), len(os.sched_getaffinity(0)),
        " ".join("%.2f" % x for x in os.getloadavg()), jq_version, platform.python_version())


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


def verdict(value, limit):
    return "%.2f  (goal <= %.2f: %s)" % (value, limit, "met" if value <= limit else "MISSED")


def print_size(programs, report, stand_in, floor, floor_loadb, peer):
    print_table(["program", "median s", "min s", "max s", "median cpu s", "peak RSS MiB"],
                [[p.name, "%.3f" % p.median_wall(), "%.3f" % min(p.walls), "%.3f" % max(p.walls),
                  "%.3f" % p.median_cpu(), "%.1f" % (p.peak_rss_kib() / 1024)] for p in programs])
    print()
    print("report/floor              " + verdict(report.median_wall() / floor.median_wall(),
                                                 REPORT_TO_FLOOR))
    print("report(stand-in)/floor    " + verdict(stand_in.median_wall() / floor.median_wall(),
                                                 STAND_IN_TO_FLOOR))
    print("report/jq                 " + verdict(report.median_wall() / peer.median_wall(),
                                                 REPORT_TO_JQ))
    print("peak RSS report/floor     %.2f" % (report.peak_rss_kib() / floor.peak_rss_kib()))
    # The json_loadb floor loads as the library did before its fast loader:
    # the memory the report needed then.
    print("peak RSS report/floor(json_loadb) "
          + verdict(report.peak_rss_kib() / floor_loadb.peak_rss_kib(), RSS_TO_FLOOR))
    print("floor/floor(json_loadb)   %.2f" % (floor.median_wall() / floor_loadb.median_wall()))


def is_doubling(smaller, larger):
    """The sources double, and every other count doubles or stays."""
    d0, s0, sel0, mb0 = smaller
    d1, s1, sel1, mb1 = larger
    return s1 == 2 * s0 and all(b in (a, 2 * a) for a, b in ((d0, d1), (sel0, sel1), (mb0, mb1)))


def print_growth(results, limit=DOUBLING_GROWTH):
    """results: (size, programs by name) for every size, in order."""
    rows = []
    for (size0, before), (size1, after) in zip(results, results[1:]):
        growth = after["report"].median_wall() / before["report"].median_wall()
        rows.append(["%d -> %d sources" % (size0[1], size1[1])]
                    + ["%.2f" % (after[name].median_wall() / before[name].median_wall())
                       for name in ("report", "report(stand-in)", "floor", "floor(json_loadb)",
                                    "jq")]
                    + [verdict(growth, limit) if is_doubling(size0, size1) else "-"])
    print_table(["step", "report", "stand-in", "floor", "floor(json_loadb)", "jq",
                 "report growth"], rows)


def print_peer_at_largest(largest):
    ratio = largest["report"].median_wall() / largest["jq"].median_wall()
    print("report/jq at the largest size " + verdict(ratio, REPORT_TO_JQ))


def print_scaling(by_shape):
    """by_shape: (shape, results as print_growth takes them) for every shape."""
    rows = []
    for shape, results in by_shape:
        print("\n== shape %s: growth of the median time from one size to the next" % shape)
        print_growth(results, SCALING_GROWTH)
        by_sources = {size[1]: programs for size, programs in results}
        at = by_sources.get(SCALING_SOURCES_AT)
        smallest = by_sources.get(SCALING_SOURCES_AT // 4)
        if at is None:
            continue
        report, peer = at["report"].median_wall(), at["jq"].median_wall()
        fourfold = report / smallest["report"].median_wall() if smallest else None
        # On a busy machine the processor time of these one-threaded
        # programs says more than their wall-clock time.
        cpu_ratio = at["report"].median_cpu() / at["jq"].median_cpu()
        rows.append([shape, "%.3f" % report, "%.3f" % peer,
                     verdict(report / peer, SCALING_REPORT_TO_JQ), "%.2f" % cpu_ratio,
                     verdict(fourfold, SCALING_FOURFOLD_GROWTH) if fourfold else "-"])
    if rows:
        print("\n== at %d sources" % SCALING_SOURCES_AT)
        print_table(["shape", "report s", "jq s", "report/jq", "report/jq cpu",
                     "report %d -> %d" % (SCALING_SOURCES_AT // 4, SCALING_SOURCES_AT)], rows)
