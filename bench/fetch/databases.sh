# Sourced by the benchmark scripts: the demo archive made by vorn-demo-data (seed 1) at a
# given number of products, once per size and engine, kept in $data (SQLite) or as the
# PostgreSQL database vorn_bench_<products> of the server VORN_TEST_PG names.
# Needs: $demo (vorn-demo-data), $data. Sets BENCH_CATEGORY (the top-level category with the
# most products of the 1,000,000), BENCH_CODE (a product key halfway), BENCH_PATTERN.

sqlite_file() { echo "$data/products-$1.db"; }
sqlite_oledb() { echo "Provider=SQLite;Data Source=$(sqlite_file "$1")"; }

make_sqlite() {
    local n=$1 file
    file="$(sqlite_file "$n")"
    if [[ "$(sqlite3 "$file" "select count(*) from CP_YDang" 2>/dev/null || echo 0)" != "$n" ]]; then
        rm -f "$file" "$file-wal" "$file-shm"
        "$demo" --connection "$(sqlite_oledb "$n")" --products "$n" --seed 1 --today 2025-06-30 \
            >/dev/null
    fi
    if [[ "$n" == 1000000 ]]; then
        BENCH_CATEGORY="$(sqlite3 "$file" "
            with recursive t(top, id) as (
                select CPID, CPID from CP_Type where CPParent = '-1'
                union all select t.top, c.CPID from CP_Type c join t on c.CPParent = t.id)
            select top from t join CP_YDang p on p.CYType = t.id
            group by top order by count(*) desc limit 1")"
        BENCH_CODE="$(printf 'YD%07d' $((n / 2)))"
        BENCH_PATTERN='%12345%'
    fi
}

# host, port, user, password of the administrator string.
pg_parts() {
    /usr/bin/python3 - "$VORN_TEST_PG" <<'PY'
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
}

pg_oledb() {
    echo "Provider=PostgreSQL;Data Source=$pg_host;Port=$pg_port;Initial Catalog=vorn_bench_$1;User ID=$pg_user;Password='${PGPASSWORD//\'/\'\'}'"
}
pg_conninfo() {
    echo "host=$pg_host port=$pg_port dbname=vorn_bench_$1 user=$pg_user"
}

make_pg() {
    local n=$1 have
    eval "$(pg_parts)"
    export PGPASSWORD
    psql_cmd=(psql -X -q -h "$pg_host" -p "$pg_port" -U "$pg_user")
    have="$("${psql_cmd[@]}" -d "vorn_bench_$n" -tA -c "select count(*) from CP_YDang" 2>/dev/null || echo 0)"
    if [[ "$have" != "$n" ]]; then
        "${psql_cmd[@]}" -d "${pg_admin_db:-postgres}" -c "drop database if exists vorn_bench_$n" \
            -c "create database vorn_bench_$n" >/dev/null
        # The string holds the password: in the environment, never on the command line.
        VORN_CONNECTION="$(pg_oledb "$n")" "$demo" --products "$n" --seed 1 --today 2025-06-30 \
            >/dev/null
        "${psql_cmd[@]}" -d "vorn_bench_$n" -c "vacuum analyze" >/dev/null
    fi
}
