#!/usr/bin/env bash
# A branch office 40 ms away: the actions of DistanceBench.cpp run through our delaying proxy
# (bench_delay_proxy) to a throwaway PostgreSQL server of their own, on the demo archive of
# 1,000 and 100,000 products, each group in fresh processes, at round trips of 0, 10 and 40 ms.
# For every action: the statements the server logged (log_min_duration_statement = 0; counted
# on the 40 ms runs, where a statement and the timed window cannot share a millisecond), the
# round trips the proxy counted (see DelayProxy.cpp), and the median wait at each distance.
# Connecting is measured also with TLS (Encrypt=yes, TrustServerCertificate=True); every other
# figure is without (PGSSLMODE=disable).
#
# Usage: bench/distance/run.sh [build folder]            (default: build)
# Environment: RUNS (default 5) processes per group and distance; SIZES (default
# "1000 100000"); DELAYS (round trips in ms, default "0 10 40"); VORN_BENCH_DATA (where the
# generator's logs go); DOCS=before or DOCS=after (rewrites that block of docs/performance.md).
# RUNS=1 SIZES=1000 is the quick run (about a minute). COMMIT names the code measured when the
# build folder holds another commit than the checkout.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs=${RUNS:-5}
sizes=${SIZES:-"1000 100000"}
delays=${DELAYS:-"0 10 40"}
driver="$build/bench/distance/bench_distance"
proxy="$build/bench/distance/bench_delay_proxy"
demo="$build/bin/vorn-demo-data"
for tool in "$driver" "$proxy" "$demo"; do
    [[ -x "$tool" ]] || { echo "build it first: make -C $build bench_distance bench_delay_proxy vorn-demo-data" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen

tmp="$(mktemp -d /tmp/vorn-distance-XXXXXX)"
chmod 755 "$tmp"
proxy_pid=""
cleanup() {
    [[ -n "$proxy_pid" ]] && kill "$proxy_pid" 2>/dev/null || true
    "$root/scripts/pg-test-server" stop "$tmp/pg" >/dev/null 2>&1 || true
    rm -rf "$tmp"
}
trap cleanup EXIT

port=""
for p in $(seq 54600 54699); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
done
[[ -n "$port" ]] || { echo "no free port from 54600 to 54699" >&2; exit 1; }
eval "$("$root/scripts/pg-test-server" start "$tmp/pg" "$port")"
data="$tmp"
source "$root/bench/fetch/databases.sh"
for n in $sizes; do make_pg "$n"; done

# TLS with a certificate of its own (the client trusts it as it is), and every statement logged
# with the epoch time in milliseconds once the data is in.
openssl req -new -x509 -days 2 -nodes -subj "/CN=localhost" -keyout "$tmp/server.key" \
    -out "$tmp/server.crt" >/dev/null 2>&1
install -m 600 "$tmp/server.key" "$tmp/server.crt" "$tmp/pg/data/"
chown --reference="$tmp/pg/data" "$tmp/pg/data/server.key" "$tmp/pg/data/server.crt"
"${psql_cmd[@]}" -d postgres -v ON_ERROR_STOP=1 >/dev/null <<'SQL'
alter system set ssl = on;
alter system set log_min_duration_statement = 0;
alter system set log_line_prefix = '%n %p ';
select pg_reload_conf();
SQL
sleep 1
serverlog="$tmp/pg/server.log"

connection() { # products, proxy port, extra words
    echo "Provider=PostgreSQL;Data Source=127.0.0.1;Port=$2;Initial Catalog=vorn_bench_$1;User ID=$pg_user;Password='${PGPASSWORD//\'/\'\'}'$3"
}

results="$tmp/results"
: >"$results"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
for n in $sizes; do
    for d in $delays; do
        log="$tmp/trips-$n-$d"
        : >"$log"
        half=$(/usr/bin/python3 -c "print($d / 2)")
        # A file of its own for each proxy: the shell empties a reused one only once the
        # background job has started, after the loop below may have read the old port.
        portfile="$tmp/proxy-port-$n-$d"
        "$proxy" --target "$port" --delay "$half" --lifetime 1800 --log "$log" >"$portfile" &
        proxy_pid=$!
        # A loaded machine may take seconds to start it.
        for ((k = 0; k < 600; k++)); do [[ -s "$portfile" ]] && break; sleep 0.1; done
        via=$(head -n1 "$portfile")
        [[ -n "$via" ]] || { echo "the proxy did not start" >&2; exit 1; }
        for ((i = 1; i <= runs; i++)); do
            for group in entry sample stock product; do
                VORN_CONNECTION="$(connection "$n" "$via" "")" PGSSLMODE=disable \
                    "$driver" --case "$group" --products "$n" 2>>"$tmp/errors" |
                    sed "s|^|$n $d plain $log |" >>"$results"
            done
            if [[ "$n" == "$(set -- $sizes; echo "$1")" ]]; then
                VORN_CONNECTION="$(connection "$n" "$via" ";Encrypt=yes;TrustServerCertificate=True")" \
                    "$driver" --case entry --products "$n" 2>>"$tmp/errors" |
                    sed "s|^|$n $d tls $log |" >>"$results"
            fi
        done
        kill "$proxy_pid" 2>/dev/null || true
        wait "$proxy_pid" 2>/dev/null || true
        proxy_pid=""
    done
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"
if [[ -s "$tmp/errors" ]]; then
    echo "the driver reported:" >&2
    sort "$tmp/errors" | uniq -c | head -n 20 >&2
fi

/usr/bin/python3 "$root/bench/distance/report.py" "$results" "$serverlog" "$runs" \
    "$load_before" "$load_after" "$(nproc)" "${COMMIT:-$(git -C "$root" rev-parse --short HEAD)}" |
    tee "$tmp/report.md"
if [[ "${DOCS:-}" == before || "${DOCS:-}" == after ]]; then
    /usr/bin/python3 "$root/bench/fetch/report.py" --into "$root/docs/performance.md" \
        "distance-$DOCS" "$tmp/report.md"
fi
