#!/usr/bin/env bash
# One keystroke of search-panel filtering over 100,000 products, ours against two peers.
# Usage: bench/common/run.sh [build folder]   (default: build)
# Prints the median of several runs of each case and how many times faster ours is.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
bin="$build/bench/common/bench_filter"
[[ -x "$bin" ]] || { echo "build bench_filter first: make -C $build bench_filter" >&2; exit 1; }

export VORN_FILTER_BENCH_DB="${VORN_FILTER_BENCH_DB:-$build/bench/common/filter-products.db}"
if [[ ! -s "$VORN_FILTER_BENCH_DB" && -x "$build/bin/vorn-demo-data" ]]; then
    "$build/bin/vorn-demo-data" --connection "Provider=SQLite;Data Source=$VORN_FILTER_BENCH_DB" \
        --products 100000 || rm -f "$VORN_FILTER_BENCH_DB"
fi

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
QT_QPA_PLATFORM=offscreen "$bin" --benchmark_repetitions="${REPETITIONS:-7}" \
    --benchmark_report_aggregates_only=true --benchmark_out="$out" \
    --benchmark_out_format=json >/dev/null

/usr/bin/python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {b["run_name"]: b for b in runs if b.get("aggregate_name") == "median"}
scenarios = {"0": "CYNO '12', CYName '棉 布' (3 conditions)",
             "1": "CYName '棉' (1 condition)"}
for arg, title in scenarios.items():
    ms = {name.split("/")[0]: b["real_time"] for name, b in median.items()
          if name.endswith("/" + arg)}
    rows = {name.split("/")[0]: int(b.get("rows", 0)) for name, b in median.items()
            if name.endswith("/" + arg)}
    print(f"{title}, {rows.get('oursFilterAndRebuild', 0)} rows left")
    for name in ("oursFilterAndRebuild", "oursFilterOnly", "peerSortFilterProxy", "peerSqliteLike"):
        print(f"  {name:22s} {ms[name]:8.2f} ms")
    ours = ms["oursFilterAndRebuild"]
    for peer in ("peerSortFilterProxy", "peerSqliteLike"):
        print(f"  {peer} / ours (filter + rebuild): {ms[peer] / ours:5.1f}x")
PY
