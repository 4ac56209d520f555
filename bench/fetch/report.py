#!/usr/bin/python3
"""Tables of a benchmark run from its result lines, and their place in docs/performance.md.

  report.py RESULTS RUNS LOAD_BEFORE LOAD_AFTER CORES     the fetch table (markdown) on stdout
  report.py --into DOC NAME REPORT                        REPORT between DOC's bench:NAME marks

A result line: "<engine> <case> <side> key=value ...", as bench/fetch/run.sh collects them.
Fails when a case's checksums differ between the sides or between runs."""
import statistics
import sys

CASES = {
    "all": ("100,000 products into the working dataset (first fetch of a process)", "first_ms"),
    "category": ("category sub-tree out of 1,000,000 (first fetch of a process)", "first_ms"),
    "scan": ("scan look-up among 1,000,000 (reused statement, median of 200 in a process)",
             "median_ms"),
    "number": ("number '%12345%' among 1,000,000 (median of 3 in a process)", "median_ms"),
}
ENGINES = {"sqlite": "SQLite", "postgresql": "PostgreSQL"}


def parse(path):
    rows = []
    for line in open(path, encoding="utf-8"):
        parts = line.split()
        if len(parts) < 4:
            continue
        kv = dict(p.split("=", 1) for p in parts[3:])
        rows.append((parts[0], parts[1], parts[2], kv))
    return rows


def fmt_ms(v):
    return f"{v:,.3f}" if v < 1 else (f"{v:,.1f}" if v < 100 else f"{v:,.0f}")


def table(path, runs, load_before, load_after, cores):
    rows = parse(path)
    out = [f"{cores} cores; load average {load_before} before, {load_after} after; "
           f"{runs} processes per side and case, alternating; medians in ms.", "",
           "| Engine | Work | Rows | ours | floor (C, typed) | ours / floor (paired) | CPU: ours, floor, ratio "
           "| checksums |",
           "|---|---|---:|---:|---:|---:|---|---|"]
    failed = []
    memory = []
    for engine in ENGINES:
        for case, (title, key) in CASES.items():
            ours = [kv for e, c, s, kv in rows if (e, c, s) == (engine, case, "ours")]
            floor = [kv for e, c, s, kv in rows if (e, c, s) == (engine, case, "floor")]
            if not ours or not floor:
                continue
            sums = {kv["checksum"] for kv in ours + floor}
            counts = {kv["rows"] for kv in ours + floor}
            same = len(sums) == 1 and len(counts) == 1
            if not same:
                failed.append(f"{engine} {case}: checksums {sorted(sums)}, rows {sorted(counts)}")
            o = statistics.median(float(kv[key]) for kv in ours)
            f = statistics.median(float(kv[key]) for kv in floor)
            # The sides ran in alternating pairs: the ratio is taken pair by pair, its median
            # given, so that a burst of load falls on both sides of each ratio.
            ratio = statistics.median(float(a[key]) / float(b[key]) for a, b in zip(ours, floor))
            cpu = ""
            if key == "first_ms":
                oc = statistics.median(float(kv["first_cpu_ms"]) for kv in ours)
                fc = statistics.median(float(kv["first_cpu_ms"]) for kv in floor)
                cpu = f"{fmt_ms(oc)}, {fmt_ms(fc)}, {oc / fc:.2f}x"
            out.append(f"| {ENGINES[engine]} | {title} | {int(next(iter(counts))):,} | "
                       f"{fmt_ms(o)} | {fmt_ms(f)} | {ratio:.2f}x | {cpu} | "
                       f"{'equal' if same else 'DIFFER'} ({next(iter(sums))}) |")
            if case == "all":
                memory.append((ENGINES[engine],
                               statistics.median(int(kv["held_kb"]) for kv in ours) * 1024 / 1e6,
                               statistics.median(int(kv["peak_kb"]) for kv in ours) * 1024 / 1e6))
    if memory:
        out += ["", "Holding the 100,000 products (ours, the first fetch of a fresh process, the "
                "connection's page cache included; medians; MB = 10^6 bytes):", "",
                "| Engine | resident set added by the fetch | peak resident set of the process |",
                "|---|---:|---:|"]
        for engine, held, peak in memory:
            out.append(f"| {engine} | {held:.1f} MB | {peak:.1f} MB |")
    print("\n".join(out))
    if failed:
        sys.exit("values differ: " + "; ".join(failed))


def into(doc, name, report):
    text = open(doc, encoding="utf-8").read()
    begin, end = f"<!-- BEGIN bench:{name} -->", f"<!-- END bench:{name} -->"
    body = open(report, encoding="utf-8").read().strip()
    if begin not in text or end not in text:
        sys.exit(f"{doc} has no {begin} … {end}")
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    open(doc, "w", encoding="utf-8").write(f"{head}{begin}\n{body}\n{end}{tail}")


if __name__ == "__main__":
    if sys.argv[1] == "--into":
        into(*sys.argv[2:5])
    else:
        table(*sys.argv[1:6])
