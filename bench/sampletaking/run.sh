#!/usr/bin/env bash
# Sample taking against its peers on SQLite, each measurement in a fresh process, ours and the
# peer alternating (see SampleTakingBench.cpp for the cases):
#   save   - a new 500-line document saved through the entry window / the same rows inserted
#            with one statement prepared through SQLite's C interface, in one transaction;
#                                                                       goal: within 2x
#   scan   - one line scanned into a document of 500 lines (median of 100) / the product
#            look-up alone;                                             goal: under 2 ms
#   list   - 100,000 lines listed by date range in the list window / the procedure's rows
#            iterated with a forward-only QSqlQuery;                    goal: within 1.5x
#   filter - one keystroke in the customer box over the 100,000 lines / a plain loop testing
#            every customer;                                            goal: at most 10 ms
# Each pair's outputs (a digest of the saved rows, the scanned products, the listed keys)
# must agree, or the run fails.
#
# Usage: bench/sampletaking/run.sh [build folder]     (default: build)
# Environment: RUNS (default 7) processes per side and case.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
bench="$build/bench/sampletaking/bench_sampletaking"
[[ -x "$bench" ]] || { echo "build it first: make -C $build bench_sampletaking" >&2; exit 1; }
runs=${RUNS:-7}
export QT_QPA_PLATFORM=offscreen

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$bench" prepare "$tmp/products.db" 0
"$bench" prepare "$tmp/lines.db" 100000

out="$tmp/results.txt"
for ((i = 0; i < runs; i++)); do
    for case in save scan list filter; do
        db="$tmp/lines.db"
        [[ "$case" == save || "$case" == scan ]] && db="$tmp/products.db"
        for side in ours peer; do
            # A document is saved into a fresh copy, so every run starts from the same file.
            cp "$db" "$tmp/run.db"
            "$bench" "$case" "$side" "$tmp/run.db" 2>>"$tmp/errors.txt" >>"$out"
        done
    done
done

/usr/bin/python3 - "$out" "$runs" <<'PY'
import statistics, sys
path, runs = sys.argv[1], int(sys.argv[2])
times, outputs = {}, {}
for line in open(path, encoding="utf-8"):
    case, side, ms, *rest = line.split()
    times.setdefault((case, side), []).append(float(ms))
    outputs.setdefault((case, side), set()).add(" ".join(rest))
failed = False
for case in ("save", "scan", "list", "filter"):
    o, p = outputs.get((case, "ours"), set()), outputs.get((case, "peer"), set())
    if len(o) != 1 or o != p:
        print(f"{case}: outputs differ: ours {sorted(o)} peer {sorted(p)}", file=sys.stderr)
        failed = True
goals = {
    "save": ("a new 500-line document saved", "500 rows, one INSERT prepared through SQLite's C API, one transaction", "ratio", 2.0),
    "scan": ("one line scanned into 500 lines", "the product look-up alone", "ms", 2.0),
    "list": ("100,000 lines listed by date range", "the procedure's rows iterated (QSqlQuery)", "ratio", 1.5),
    "filter": ("one keystroke filtering 100,000 lines", "a loop testing every customer", "ms", 10.0),
}
print(f"SQLite, {runs} processes per side, medians in ms")
print("| Case | Ours | Peer | Peer is | Ours / peer (paired) | Goal | Met |")
print("|---|---|---|---|---|---|---|")
for case, (what, peer, kind, goal) in goals.items():
    o = statistics.median(times[(case, "ours")])
    p = statistics.median(times[(case, "peer")])
    # Ours and the peer ran one after the other in each round: the ratio is taken round by
    # round, so that a burst of load falls on both sides, and its median given.
    ratio = statistics.median(a / b if b > 0 else float("inf")
                              for a, b in zip(times[(case, "ours")], times[(case, "peer")]))
    if kind == "ratio":
        goal_text, met = f"within {goal}x", ratio <= goal
    else:
        goal_text, met = f"at most {goal:g} ms", o <= goal
    print(f"| {what} | {o:.3f} | {p:.3f} | {peer} | {ratio:.2f}x | {goal_text} | {'yes' if met else 'NO'} |")
sys.exit(1 if failed else 0)
PY
