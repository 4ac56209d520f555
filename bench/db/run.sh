#!/usr/bin/env bash
# The archive's product selections on 1,000,000 products, through our Query and as bare SQL
# in the engines' own clients (the floor):
#   scan     - P_Select_CP_YDang mode 1, a scanned product key;
#   number   - mode 2, the product number pattern '%12345%';
#   category - mode 0, the top-level category with the most products (about 100,000).
#
# Usage: bench/db/run.sh [build folder]          (default: build)
# Environment: PRODUCTS (default 1000000), REPETITIONS (default 7), VORN_TEST_PG (an
# administrator OLE DB string for PostgreSQL, as scripts/pg-test-server prints; without it
# only SQLite is measured), VORN_BENCH_DB_DIR (where the SQLite file is kept; default the
# build folder). The databases are made once by vorn-demo-data (seed 1) and reused.
#
# Ours: Google Benchmark medians of bench_db (open() fetching every row into memory).
# Floor, SQLite: the sqlite3 shell with the module's session settings, output to /dev/null;
# the statement is run K and 2K times in one shell and (T(2K) - T(K)) / K taken from the
# hyperfine medians, so start-up and the first, cold run cancel out.
# Floor, PostgreSQL: psql's \timing for the statement run REPETITIONS + 1 times in one
# session (output to /dev/null), median without the first.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
products=${PRODUCTS:-1000000}
reps=${REPETITIONS:-7}
demo="$build/bin/vorn-demo-data"
bench="$build/bench/db/bench_db"
for tool in "$demo" "$bench"; do
    [[ -x "$tool" ]] || { echo "build it first: make -C $build vorn-demo-data bench_db" >&2; exit 1; }
done
for tool in sqlite3 hyperfine /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

dir="${VORN_BENCH_DB_DIR:-$build/bench/db}"
mkdir -p "$dir"
sqlite_db="$dir/products-$products.db"
count() { sqlite3 "$sqlite_db" "select count(*) from CP_YDang" 2>/dev/null || echo 0; }
if [[ "$(count)" != "$products" ]]; then
    rm -f "$sqlite_db" "$sqlite_db-wal" "$sqlite_db-shm"
    "$demo" --connection "Provider=SQLite;Data Source=$sqlite_db" --products "$products" \
        --seed 1 --today 2025-06-30
fi
export VORN_BENCH_SQLITE="Provider=SQLite;Data Source=$sqlite_db"

# The top-level category with the most products in its sub-tree; the same on both engines.
export VORN_BENCH_CATEGORY="$(sqlite3 "$sqlite_db" "
    with recursive t(top, id) as (
        select CPID, CPID from CP_Type where CPParent = '-1'
        union all select t.top, c.CPID from CP_Type c join t on c.CPParent = t.id)
    select top from t join CP_YDang p on p.CYType = t.id
    group by top order by count(*) desc limit 1")"
export VORN_BENCH_CODE="$(printf 'YD%07d' $((products / 2)))"
export VORN_BENCH_PATTERN='%12345%'

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

unset VORN_BENCH_PG
if [[ -n "${VORN_TEST_PG:-}" ]]; then
    # host, port, user, password of the administrator string, as shell assignments.
    eval "$(/usr/bin/python3 - "$VORN_TEST_PG" <<'PY'
import shlex, sys
pairs = {}
for part in sys.argv[1].split(';'):
    if '=' in part:
        k, v = part.split('=', 1)
        v = v.strip()
        if len(v) >= 2 and v[0] == v[-1] and v[0] in "'\"":
            v = v[1:-1].replace(v[0] * 2, v[0])
        pairs[k.strip().lower()] = v
for var, key in (("pg_host", "data source"), ("pg_port", "port"), ("pg_user", "user id"),
                 ("PGPASSWORD", "password"), ("pg_admin_db", "initial catalog")):
    print(f"{var}={shlex.quote(pairs.get(key, ''))}")
PY
)"
    export PGPASSWORD
    pg_db="vorn_bench_$products"
    psql_cmd=(psql -X -q -h "$pg_host" -p "$pg_port" -U "$pg_user")
    have="$("${psql_cmd[@]}" -d "$pg_db" -tA -c "select count(*) from CP_YDang" 2>/dev/null || echo 0)"
    if [[ "$have" != "$products" ]]; then
        "${psql_cmd[@]}" -d "${pg_admin_db:-postgres}" -c "drop database if exists $pg_db" \
            -c "create database $pg_db"
        "$demo" --connection "Provider=PostgreSQL;Data Source=$pg_host;Port=$pg_port;Initial Catalog=$pg_db;User ID=$pg_user;Password='${PGPASSWORD//\'/\'\'}'" \
            --products "$products" --seed 1 --today 2025-06-30
    fi
    export VORN_BENCH_PG="Provider=PostgreSQL;Data Source=$pg_host;Port=$pg_port;Initial Catalog=$pg_db;User ID=$pg_user;Password='${PGPASSWORD//\'/\'\'}'"
fi

"$bench" --emit-sql="$tmp/sql" >"$tmp/rows.txt"
"$bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_out="$tmp/ours.json" --benchmark_out_format=json >/dev/null

# SQLite floor.
declare -A repeat=([scan]=400 [number]=8 [category]=2)
for case in scan number category; do
    k=${repeat[$case]}
    for n in "$k" $((2 * k)); do
        {
            cat "$tmp/sql/sqlite-session.sql"
            echo ".output /dev/null"
            for ((i = 0; i < n; i++)); do cat "$tmp/sql/sqlite-$case.sql"; done
        } >"$tmp/sqlite-$case-$n.sql"
    done
    hyperfine --style none --runs "$reps" --warmup 1 \
        --export-json "$tmp/floor-sqlite-$case.json" \
        "sqlite3 '$sqlite_db' < '$tmp/sqlite-$case-$k.sql'" \
        "sqlite3 '$sqlite_db' < '$tmp/sqlite-$case-$((2 * k)).sql'" >/dev/null
    echo "$k" >"$tmp/floor-sqlite-$case.k"
done

# PostgreSQL floor.
if [[ -n "${VORN_BENCH_PG:-}" ]]; then
    for case in scan number category; do
        {
            echo '\timing on'
            echo '\o /dev/null'
            for ((i = 0; i <= reps; i++)); do cat "$tmp/sql/postgresql-$case.sql"; done
        } | "${psql_cmd[@]}" -d "$pg_db" | sed -n 's/^Time: \([0-9.]*\) ms.*/\1/p' \
            >"$tmp/floor-postgresql-$case.txt"
    done
fi

/usr/bin/python3 - "$tmp" "$products" <<'PY'
import json, os, statistics, sys
tmp, products = sys.argv[1], int(sys.argv[2])
ours = {}
for b in json.load(open(os.path.join(tmp, "ours.json")))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        ours[b["run_name"].replace("/real_time", "")] = (b["real_time"], int(b.get("rows", 0)))
def floor(engine, case):
    if engine == "sqlite":
        path = os.path.join(tmp, f"floor-sqlite-{case}.json")
        k = int(open(os.path.join(tmp, f"floor-sqlite-{case}.k")).read())
        runs = json.load(open(path))["results"]
        return (runs[1]["median"] - runs[0]["median"]) / k * 1000.0
    path = os.path.join(tmp, f"floor-postgresql-{case}.txt")
    if not os.path.exists(path):
        return None
    times = [float(x) for x in open(path).read().split()][1:]
    return statistics.median(times) if times else None
titles = {"scan": "scan (mode 1)", "number": "number '%12345%' (mode 2)",
          "category": "category sub-tree (mode 0)"}
print(f"{products:,} products; medians in ms")
print("| Engine | Case | Rows | ours: Query::open | Qt QSqlQuery alone | floor: client | ours / floor |")
print("|---|---|---|---|---|---|---|")
for engine in ("sqlite", "postgresql"):
    for case in ("scan", "number", "category"):
        key = f"{engine}/{case}"
        if key not in ours:
            continue
        ms, rows = ours[key]
        qt = ours.get(key + "/qt", (float("nan"), 0))[0]
        f = floor(engine, case)
        ratio = f"{ms / f:.2f}x" if f and f > 0 else "n/a"
        client = "sqlite3" if engine == "sqlite" else "psql"
        fs = f"{f:.3f} ({client})" if f is not None else "n/a"
        print(f"| {'SQLite' if engine == 'sqlite' else 'PostgreSQL'} | {titles[case]} | {rows:,} | "
              f"{ms:.3f} | {qt:.3f} | {fs} | {ratio} |")
PY
