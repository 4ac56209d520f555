#!/usr/bin/env bash
# The archive's product fetches, ours against the floor, every case in fresh processes with the
# two sides alternating, so that whatever else loads the machine loads both:
#   all      - 100,000 products into the working dataset (every product of the 100,000 base);
#   category - the largest top-level category's sub-tree out of 1,000,000 products;
#   scan     - one scanned key among 1,000,000 products (a reused statement, median of 200);
#   number   - the number pattern '%12345%' among 1,000,000 products.
# Ours: bench_fetch (Query::open + the working dataset rebuilt, the module's session settings).
# Floor: bench_fetch_floor (the engine's C library reading the same typed values through one
# reused prepared statement, printing nothing). Both print a checksum of every value they
# fetched; the run fails when the two differ.
#
# Usage: bench/fetch/run.sh [build folder]     (default: build)
# Environment: RUNS (processes per side and case, default 7); VORN_TEST_PG (an administrator
# OLE DB string as scripts/pg-test-server prints it; without it only SQLite is measured);
# VORN_BENCH_DATA (where the databases are kept, default <build>/bench/data); DOCS=1 rewrites
# the block of docs/performance.md between its "bench:fetch" marks with what this run printed.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs=${RUNS:-7}
ours="$build/bench/fetch/bench_fetch"
floor="$build/bench/fetch/bench_fetch_floor"
demo="$build/bin/vorn-demo-data"
for tool in "$ours" "$floor" "$demo"; do
    [[ -x "$tool" ]] || { echo "build it first: make -C $build bench_fetch bench_fetch_floor vorn-demo-data" >&2; exit 1; }
done
data="${VORN_BENCH_DATA:-$build/bench/data}"
mkdir -p "$data"
source "$root/bench/fetch/databases.sh"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# engine, case, OLE DB string of ours, the floor's database, extra arguments of ours
declare -a plan=()
add_cases() {
    local engine=$1 small=$2 big=$3 floor_small=$4 floor_big=$5
    [[ -n "$small" ]] && plan+=("$engine|all|$small|$floor_small|0|")
    plan+=("$engine|category|$big|$floor_big|0|--category $BENCH_CATEGORY")
    plan+=("$engine|scan|$big|$floor_big|200|--code $BENCH_CODE")
    plan+=("$engine|number|$big|$floor_big|3|--pattern $BENCH_PATTERN")
}
make_sqlite 100000
make_sqlite 1000000
add_cases sqlite "$(sqlite_oledb 100000)" "$(sqlite_oledb 1000000)" \
    "$(sqlite_file 100000)" "$(sqlite_file 1000000)"
if [[ -n "${VORN_TEST_PG:-}" ]]; then
    # The 100,000-product case is SQLite's alone (making databases on the server is slow).
    make_pg 1000000
    add_cases postgresql "" "$(pg_oledb 1000000)" "" "$(pg_conninfo 1000000)"
fi

# The statements, as ours runs them, for the floor.
for entry in "${plan[@]}"; do
    IFS='|' read -r engine case conn fdb repeat extra <<<"$entry"
    # shellcheck disable=SC2086
    "$ours" --connection "$conn" --case "$case" $extra --emit "$tmp/$engine-$case.sql"
done

: >"$tmp/results"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 1; i <= runs; i++)); do
    for entry in "${plan[@]}"; do
        IFS='|' read -r engine case conn fdb repeat extra <<<"$entry"
        run_ours() {
            # shellcheck disable=SC2086
            echo "$engine $case ours $("$ours" --connection "$conn" --case "$case" $extra --repeat "$repeat")"
        }
        run_floor() {
            echo "$engine $case floor $("$floor" "$engine" "$fdb" "$tmp/$engine-$case.sql" "$repeat")"
        }
        # Who goes first changes from run to run.
        if ((i % 2)); then run_ours; run_floor; else run_floor; run_ours; fi >>"$tmp/results"
    done
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

/usr/bin/python3 "$root/bench/fetch/report.py" "$tmp/results" "$runs" "$load_before" "$load_after" \
    "$(nproc)" | tee "$tmp/report.md"
if [[ "${DOCS:-0}" == 1 ]]; then
    /usr/bin/python3 "$root/bench/fetch/report.py" --into "$root/docs/performance.md" fetch \
        "$tmp/report.md"
fi
