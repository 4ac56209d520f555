#!/usr/bin/env bash
# The archive window (kind 2) through its own handlers on the demo archive, every case in
# fresh processes, ours and its floor alternating:
#   (a) a double-click on the largest category (100,505 of 1,000,000 products) against the
#       C library only iterating the same procedure's rows (bench_fetch_floor);
#   (b) one keystroke in 中文名称 over those rows against a QSortFilterProxyModel doing the same;
#   (c) a scanned key and Enter among 1,000,000 products, until the grid is rebuilt;
#   (d) the number search among 1,000,000 products against the engine's own client running
#       the same LIKE (sqlite3 .timer, psql \timing; session settings as the module's);
#   (e) the resident memory the window holding those rows adds to the process;
#   (f) opening the window on 1,000 and on 1,000,000 products.
#
# Usage: bench/archive/run.sh [build folder]    (default: build)
# Environment: RUNS (default 7), VORN_TEST_PG (adds PostgreSQL for (a), (c) and (d)),
# VORN_BENCH_DATA, DOCS=1 (rewrites the "bench:archive" block of docs/performance.md).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs=${RUNS:-7}
window="$build/bench/archive/bench_archive"
ours_fetch="$build/bench/fetch/bench_fetch"
floor="$build/bench/fetch/bench_fetch_floor"
demo="$build/bin/vorn-demo-data"
for tool in "$window" "$ours_fetch" "$floor" "$demo"; do
    [[ -x "$tool" ]] || { echo "build it first: make -C $build bench_archive bench_fetch bench_fetch_floor vorn-demo-data" >&2; exit 1; }
done
data="${VORN_BENCH_DATA:-$build/bench/data}"
mkdir -p "$data"
source "$root/bench/fetch/databases.sh"
export QT_QPA_PLATFORM=offscreen
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

make_sqlite 1000
make_sqlite 1000000
engines=(sqlite)
declare -A conn=([sqlite]="$(sqlite_oledb 1000000)") fdb=([sqlite]="$(sqlite_file 1000000)")
if [[ -n "${VORN_TEST_PG:-}" ]]; then
    make_pg 1000000
    engines+=(postgresql)
    conn[postgresql]="$(pg_oledb 1000000)"
    fdb[postgresql]="$(pg_conninfo 1000000)"
fi
number=12345
for e in "${engines[@]}"; do
    "$ours_fetch" --connection "${conn[$e]}" --case category --category "$BENCH_CATEGORY" \
        --emit "$tmp/$e-category.sql"
    "$ours_fetch" --connection "${conn[$e]}" --case scan --code "$BENCH_CODE" \
        --emit "$tmp/$e-scan.sql"
    "$ours_fetch" --connection "${conn[$e]}" --case number --pattern "%$number%" \
        --emit "$tmp/$e-number.sql"
    # The client's statement: the values written in.
    /usr/bin/python3 - "$tmp/$e-number.sql" "$e" >"$tmp/$e-number-client.sql" <<'PY'
import re, sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
sql, values = lines[0], lines[2:]
mark = r"\?(\d+)" if sys.argv[2] == "sqlite" else r"\$(\d+)"
print(re.sub(mark, lambda m: "'" + values[int(m.group(1)) - 1].replace("'", "''") + "'", sql) + ";")
PY
done

client_number() { # the engine's client: REPEAT runs of the LIKE in one session, median
    local e=$1 reps=3
    if [[ $e == sqlite ]]; then
        { printf 'PRAGMA cache_size = -16384;\nPRAGMA temp_store = MEMORY;\n.output /dev/null\n.timer on\n'
          for ((k = 0; k < reps; k++)); do cat "$tmp/$e-number-client.sql"; done
        } | sqlite3 "$(sqlite_file 1000000)" \
          | sed -n 's/^Run Time: real \([0-9.]*\) user \([0-9.]*\) sys \([0-9.]*\).*/\1 \2 \3/p' \
          | /usr/bin/python3 -c 'import sys,statistics; v=[[float(x)*1000 for x in l.split()] for l in sys.stdin]; print(f"first_ms={v[0][0]:.4f} median_ms={statistics.median(r[0] for r in v):.4f} median_cpu_ms={statistics.median(r[1]+r[2] for r in v):.4f} rows=0")'
    else
        { echo 'set jit = off;'; echo '\timing on'; echo '\o /dev/null'
          for ((k = 0; k < reps; k++)); do cat "$tmp/$e-number-client.sql"; done
        } | "${psql_cmd[@]}" -d vorn_bench_1000000 | sed -n 's/^Time: \([0-9.]*\) ms.*/\1/p' \
          | /usr/bin/python3 -c 'import sys,statistics; v=[float(x) for x in sys.stdin]; print(f"first_ms={v[0]:.4f} median_ms={statistics.median(v):.4f} rows=0")'
    fi
}

: >"$tmp/results"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
pair() { # label, ours command, floor command; who goes first alternates
    local label=$1 i=$2
    if ((i % 2)); then
        echo "$label ours $(eval "$3")"; echo "$label floor $(eval "$4")"
    else
        echo "$label floor $(eval "$4")"; echo "$label ours $(eval "$3")"
    fi >>"$tmp/results"
}
for ((i = 1; i <= runs; i++)); do
    for e in "${engines[@]}"; do
        c="${conn[$e]}"
        pair "$e a" "$i" "\"\$window\" --connection \"$c\" --case category --category $BENCH_CATEGORY" \
            "\"\$floor\" $e \"${fdb[$e]}\" \"$tmp/$e-category.sql\" 0"
        pair "$e c" "$i" "\"\$window\" --connection \"$c\" --case scan --category $BENCH_CATEGORY --code $BENCH_CODE --repeat 50" \
            "\"\$floor\" $e \"${fdb[$e]}\" \"$tmp/$e-scan.sql\" 200"
        pair "$e d" "$i" "\"\$window\" --connection \"$c\" --case number --category $BENCH_CATEGORY --number $number --repeat 3" \
            "client_number $e"
    done
    pair "sqlite b" "$i" "\"\$window\" --connection \"${conn[sqlite]}\" --case keystroke --category $BENCH_CATEGORY --repeat 15" \
        "\"\$window\" --connection \"${conn[sqlite]}\" --case proxy --category $BENCH_CATEGORY --repeat 15"
    pair "sqlite f" "$i" "\"\$window\" --connection \"${conn[sqlite]}\" --case open" \
        "\"\$window\" --connection \"$(sqlite_oledb 1000)\" --case open"
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

/usr/bin/python3 "$root/bench/archive/report.py" "$tmp/results" "$runs" "$load_before" \
    "$load_after" "$(nproc)" | tee "$tmp/report.md"
if [[ "${DOCS:-0}" == 1 ]]; then
    /usr/bin/python3 "$root/bench/fetch/report.py" --into "$root/docs/performance.md" archive \
        "$tmp/report.md"
fi
