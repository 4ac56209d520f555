#!/usr/bin/env python3
"""The table of bench/distance/run.sh: statements, round trips and waits per action.

report.py RESULTS SERVERLOG RUNS LOAD_BEFORE LOAD_AFTER CORES COMMIT
RESULTS: lines "<products> <rtt ms> <plain|tls> <proxy log> <action> <pass> <mono start>
<mono end> <epoch start> <epoch end>" (ns); the proxy log holds "<mono ns> <connection>" per
round trip; SERVERLOG is the server's log with log_line_prefix '%n %p '.
"""
import bisect
import re
import statistics
import sys

ACTIONS = [
    ("connect", "connect (the first GetDllForm's connection)"),
    ("open2", "open kind 2 (GetDllForm, shown and painted)"),
    ("scan20", "20 scans into a new sample-taking document"),
    ("save20", "save that new 20-line document"),
    ("resave", "save that document again, unchanged"),
    ("stockopen", "open the stock window"),
    ("book", "book one movement (date, then quantity)"),
    ("entrysave", "save a product unchanged in the entry dialog"),
]
LOGGED = re.compile(r"^(\d+\.\d+) \d+ LOG:  duration: [\d.]+ ms  (statement|parse|bind|execute)"
                    r"( [^:]*)?: ?(.*)$")


def server_statements(path):
    """[(epoch ns, kind)] where kind is 'statement' or 'prepare'."""
    out = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = LOGGED.match(line)
            if not m:
                continue
            t = int(round(float(m.group(1)) * 1000)) * 1_000_000
            what, name, text = m.group(2), (m.group(3) or "").strip(), m.group(4)
            if what == "bind":
                continue
            if what == "parse":
                if name != "<unnamed>":
                    out.append((t, "prepare"))
            elif what == "statement" and text.lstrip().upper().startswith("PREPARE "):
                out.append((t, "prepare"))
            else:
                out.append((t, "statement"))
    out.sort()
    return out


def main():
    results, serverlog, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    load_before, load_after, cores, commit = sys.argv[4:8]
    rows = []
    trips = {}
    for line in open(results, encoding="utf-8"):
        p = line.split()
        if len(p) != 10:
            continue
        n, d, tls, log, action, pas = p[0], float(p[1]), p[2], p[3], p[4], p[5]
        m0, m1, r0, r1 = map(int, p[6:10])
        if log not in trips:
            trips[log] = sorted(int(l.split()[0]) for l in open(log) if l.strip())
        t = trips[log]
        rt = bisect.bisect_right(t, m1) - bisect.bisect_left(t, m0)
        rows.append(dict(n=n, d=d, tls=tls, action=action, pas=pas, ms=(m1 - m0) / 1e6, rt=rt,
                         r0=r0, r1=r1))
    if not rows:
        print("no results", file=sys.stderr)
        sys.exit(1)
    logged = server_statements(serverlog)
    times = [x[0] for x in logged]
    far = max(r["d"] for r in rows)
    # A statement is logged when it ends, on a clock read to the millisecond; at half the
    # round trip from either end of the window it cannot belong to the action next door.
    slack = int(min(5.0, far / 4) * 1_000_000)
    delays = sorted({r["d"] for r in rows})
    sizes = sorted({r["n"] for r in rows}, key=int)
    print(f"PostgreSQL through the delaying proxy, {runs} fresh processes per group and distance,"
          f" medians; commit {commit}, {cores} cores, load {load_before} before, {load_after} after."
          f" Statements (+ prepares) as the server logged them at {far:g} ms.")
    print()
    head = "| Action | Products | Pass | Statements | Round trips | " + " | ".join(
        f"Wait at {d:g} ms" for d in delays) + " |"
    print(head)
    print("|" + "---|" * (5 + len(delays)))
    for action, label in ACTIONS:
        for tls in ("plain", "tls"):
            for n in sizes:
                for pas in ("first", "again"):
                    mine = [r for r in rows if r["action"] == action and r["tls"] == tls
                            and r["n"] == n and r["pas"] == pas]
                    if not mine:
                        continue
                    stmts, preps = [], []
                    for r in mine:
                        if r["d"] != far or far < 4:
                            continue
                        lo = bisect.bisect_left(times, r["r0"] - slack)
                        hi = bisect.bisect_right(times, r["r1"] + slack)
                        kinds = [k for _, k in logged[lo:hi]]
                        stmts.append(kinds.count("statement"))
                        preps.append(kinds.count("prepare"))
                    if stmts:
                        s, pr = statistics.median(stmts), statistics.median(preps)
                        st = f"{s:g}" + (f" + {pr:g}" if pr else "")
                    else:
                        st = "–"
                    far_rt = [r["rt"] for r in mine if r["d"] == far]
                    rt = f"{statistics.median(far_rt):g}" if far_rt else "–"
                    waits = []
                    for d in delays:
                        ms = [r["ms"] for r in mine if r["d"] == d]
                        waits.append(f"{statistics.median(ms):,.0f} ms" if ms else "–")
                    name = label + (" with TLS" if tls == "tls" else "")
                    print(f"| {name} | {int(n):,} | {pas} | {st} | {rt} | " + " | ".join(waits)
                          + " |")


if __name__ == "__main__":
    main()
