#!/usr/bin/python3
"""The archive window's table from bench/archive/run.sh's result lines:
  report.py RESULTS RUNS LOAD_BEFORE LOAD_AFTER CORES
A line: "<engine> <letter> ours|floor key=value ...". Fails when ours and the floor disagree on
the rows of a case that has them on both sides."""
import statistics
import sys

WORK = {
    "a": ("(a) double-click on a category of 100,505 of 1,000,000 products", "first_ms",
          "C read of the same rows", "within 1.5x", lambda o, r: r <= 1.5),
    "b": ("(b) one keystroke in 中文名称 over those rows (median of 15)", "median_ms",
          "QSortFilterProxyModel, invalidate()", "<= 10 ms and >= 5x faster",
          lambda o, r: o <= 10 and r <= 0.2),
    "c": ("(c) scan and Enter among 1,000,000, grid rebuilt (median of 50)", "median_ms",
          "reused C statement", "< 2 ms", lambda o, r: o < 2),
    "d": ("(d) number search '%12345%' among 1,000,000 (median of 3)", "median_ms",
          "engine's client", "within 1.2x", lambda o, r: r <= 1.2),
    "f": ("(f) opening kind 2 on 1,000,000 (ours) and on 1,000 products (floor column)",
          "first_ms", "same on 1,000", "the same", lambda o, r: r <= 1.2),
}
ENGINES = {"sqlite": "SQLite", "postgresql": "PostgreSQL"}


def fmt(v):
    return f"{v:,.3f}" if v < 1 else (f"{v:,.1f}" if v < 100 else f"{v:,.0f}")


def main(path, runs, before, after, cores):
    rows = []
    for line in open(path, encoding="utf-8"):
        p = line.split()
        if len(p) >= 4:
            rows.append((p[0], p[1], p[2], dict(x.split("=", 1) for x in p[3:])))
    out = [f"{cores} cores; load average {before} before, {after} after; {runs} processes per "
           "side and case, alternating; medians in ms.", "",
           "| Engine | Work | Rows | ours | floor | floor is | ours / floor (paired) | CPU: ours, floor, "
           "ratio | goal | met (wall) |",
           "|---|---|---:|---:|---:|---|---:|---|---|---|"]
    bad = []
    for engine in ENGINES:
        for letter, (title, key, peer, goal, met) in WORK.items():
            o = [kv for e, l, s, kv in rows if (e, l, s) == (engine, letter, "ours")]
            f = [kv for e, l, s, kv in rows if (e, l, s) == (engine, letter, "floor")]
            if not o or not f:
                continue
            om = statistics.median(float(kv[key]) for kv in o)
            fm = statistics.median(float(kv[key]) for kv in f)
            # Each process of ours ran beside one of the floor's: the ratio is taken pair by
            # pair (so that a burst of load falls on both sides) and its median given.
            ratio = statistics.median(float(a[key]) / float(b[key]) for a, b in zip(o, f))
            counts = {kv["rows"] for kv in o}
            if letter in "ab" and counts != {kv["rows"] for kv in f}:
                bad.append(f"{engine} {letter}: rows {sorted(counts)} against "
                           f"{sorted({kv['rows'] for kv in f})}")
            ckey = "first_cpu_ms" if key == "first_ms" else "median_cpu_ms"
            cpu = ""
            if all(ckey in kv for kv in o + f):
                oc = statistics.median(float(kv[ckey]) for kv in o)
                fc = statistics.median(float(kv[ckey]) for kv in f)
                cpu = f"{fmt(oc)}, {fmt(fc)}, {oc / fc:.2f}x"
            elif all(ckey in kv for kv in o):
                cpu = f"{fmt(statistics.median(float(kv[ckey]) for kv in o))}, , "
            out.append(f"| {ENGINES[engine]} | {title} | {int(next(iter(counts))):,} | {fmt(om)} | "
                       f"{fmt(fm)} | {peer} | {ratio:.2f}x | {cpu} | {goal} | "
                       f"{'yes' if met(om, ratio) else 'no'} |")
            if letter == "a" and all("first_rows_ms" in kv for kv in o):
                shown = statistics.median(float(kv["first_rows_ms"]) for kv in o)
                server = engine != "sqlite"
                out.append(f"| {ENGINES[engine]} | (a) its first rows painted in the grid | | "
                           f"{fmt(shown)} | | | {shown / om:.2f} of the whole | | "
                           f"{'while the rest is still coming' if server else 'none (a file)'} | "
                           f"{('yes' if shown < 0.95 * om else 'no') if server else ''} |")
            if letter == "a":
                held = statistics.median(
                    (int(kv["rss_after_kb"]) - int(kv["rss_before_kb"])) * 1024 / 1e6 for kv in o)
                out.append(f"| {ENGINES[engine]} | (e) resident memory the window holding those "
                           f"rows adds (page cache included) | | {held:.1f} MB | | | | | <= 145 MB | "
                           f"{'yes' if held <= 145 else 'no'} |")
    print("\n".join(out))
    if bad:
        sys.exit("rows differ: " + "; ".join(bad))


if __name__ == "__main__":
    main(*sys.argv[1:6])
