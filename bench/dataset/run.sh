#!/usr/bin/env bash
# Fetching 100,000 demo products into the working dataset: time against a plain forward-only
# read of the same select, memory against a QVariant-per-cell table model holding the rows.
# Usage: bench/dataset/run.sh [build folder]   (default: build)
# REPETITIONS (default 9) timed runs of each case, interleaved; MEMORY_RUNS (default 5)
# processes per memory variant. Prints medians and the ratios.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
bench="$build/bench/dataset/bench_dataset"
memory="$build/bench/dataset/bench_dataset_memory"
for bin in "$bench" "$memory"; do
    [[ -x "$bin" ]] || { echo "build it first: make -C $build bench_dataset bench_dataset_memory" >&2; exit 1; }
done

# The demo archive itself, so that the figures are about the rows the demo shows.
export VORN_DATASET_BENCH_DB="${VORN_DATASET_BENCH_DB:-$build/bench/dataset/products.db}"
if [[ ! -s "$VORN_DATASET_BENCH_DB" ]]; then
    gen="$build/bin/vorn-demo-data"
    [[ -x "$gen" ]] || { echo "build vorn-demo-data first: make -C $build vorn-demo-data" >&2; exit 1; }
    "$gen" --connection "Provider=SQLite;Data Source=$VORN_DATASET_BENCH_DB" --products 100000 \
        --today 2026-01-01 >/dev/null || { rm -f "$VORN_DATASET_BENCH_DB"; exit 1; }
fi

times="$(mktemp)"
mem="$(mktemp)"
log="$(mktemp)"
trap 'rm -f "$times" "$mem" "$log"' EXIT
"$bench" --benchmark_repetitions="${REPETITIONS:-9}" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_out="$times" \
    --benchmark_out_format=json >/dev/null 2>"$log" || { cat "$log" >&2; exit 1; }
for ((i = 0; i < ${MEMORY_RUNS:-5}; i++)); do
    "$memory" ours >>"$mem"
    "$memory" peer >>"$mem"
done

/usr/bin/python3 - "$times" "$mem" <<'PY'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {b["run_name"].split("/")[0]: b for b in runs if b.get("aggregate_name") == "median"}
print("100,000 products fetched (medians; wall ms, CPU ms of the benchmark's thread)")
for name in ("oursOpenAndRebuild", "oursOpenOnly", "floorForwardOnlyRead", "peerTableModelLoad"):
    b = median[name]
    print(f"  {name:22s} {b['real_time']:8.1f} ms  {b['cpu_time']:8.1f} ms CPU")
ours, floor = median["oursOpenAndRebuild"], median["floorForwardOnlyRead"]
print(f"  ours (open + rebuild) / floor: {ours['real_time'] / floor['real_time']:.2f}x wall, "
      f"{ours['cpu_time'] / floor['cpu_time']:.2f}x CPU")

rows = [json.loads(line) for line in open(sys.argv[2]) if line.strip()]
def med(variant, key):
    return statistics.median(r[key] for r in rows if r["variant"] == variant) / 1e6
print("Holding the 100,000 products (medians of separate processes; MB = 10^6 bytes)")
for key, title in (("heldBytes", "heap held"), ("rssBytes", "resident set"),
                   ("peakBytes", "peak resident set")):
    o, p = med("ours", key), med("peer", key)
    print(f"  {title:18s} ours {o:7.1f} MB  peer {p:7.1f} MB  ours / peer {o / p:.2f}")
print(f"  ours as counted by RowStore + WorkingDataset::memoryUsed(): "
      f"{med('ours', 'reportedBytes'):.1f} MB")
PY
