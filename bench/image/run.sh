#!/usr/bin/env bash
# A 160 x 120 thumbnail of a 4000 x 3000 JPEG: MakeThumbnail (makeThumbnailFromFile) against
# libvips' vips_thumbnail, each in a fresh process of its own, the two alternating.
#
# usage: bench/image/run.sh [build-dir]          default build-dir: build/ in the repository
#   ROUNDS  processes of each side (default 7), alternating ours, vips, ours, vips, ...
#   RUNS    timed thumbnails per process after its first one (default 7)
# Prints the median and the fastest of all timed thumbnails of each side, their median CPU time
# (all threads), the median of the first thumbnail of each process, and compares the two
# outputs (size, mean colour, pixel difference).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
rounds=${ROUNDS:-7}
runs=${RUNS:-7}
bin="$build/bench/image/bench_thumbnail"
[[ -x "$bin" ]] || {
    echo "bench_thumbnail not found: install libvips-dev, then make -C $build bench_thumbnail" >&2
    exit 1
}
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input="$build/bench/image/fabric-4000x3000.jpg"
[[ -s "$input" ]] || "$bin" input "$input"

for ((i = 0; i < rounds; i++)); do
    for side in ours vips; do
        "$bin" "$side" "$input" "$runs" "$work/$side.png" >>"$work/$side.txt"
    done
done

echo "== $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); libvips $(pkg-config --modversion vips); input $(stat -c %s "$input") bytes, 4000 x 3000"
/usr/bin/python3 - "$work" "$rounds" "$runs" <<'PY'
import statistics, sys
work, rounds, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
result = {}
for side in ("ours", "vips"):
    lines = {"first": [], "times": [], "cpu": []}
    for line in open(f"{work}/{side}.txt"):
        kind, *values = line.split()
        lines[kind].extend(float(v) for v in values)
    result[side] = (statistics.median(lines["times"]), min(lines["times"]),
                    statistics.median(lines["cpu"]), statistics.median(lines["first"]))
print(f"{rounds} processes each, {runs} timed thumbnails per process after the first")
print(f"{'':6} {'median ms':>10} {'min ms':>8} {'median CPU ms':>14} {'first call ms':>14}")
for side, (median, low, cpu, first) in result.items():
    print(f"{side:6} {median:10.1f} {low:8.1f} {cpu:14.1f} {first:14.1f}")
o, v = result["ours"], result["vips"]
print(f"vips / ours: {v[0] / o[0]:.2f}x (median), {v[1] / o[1]:.2f}x (min), "
      f"{v[2] / o[2]:.2f}x (CPU), {v[3] / o[3]:.2f}x (first call)")
PY
"$bin" compare "$work/ours.png" "$work/vips.png"
