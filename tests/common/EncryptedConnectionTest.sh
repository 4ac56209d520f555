#!/usr/bin/env bash
# Starts a PostgreSQL server with TLS, its certificate signed by a test authority made here (and a
# second authority that did not sign it), then runs the encrypted connection test against it and
# against the tests' usual server without TLS (VORN_TEST_PG).
# Usage: EncryptedConnectionTest.sh <source folder> <test program> <work folder>
set -euo pipefail
source_dir=$1
program=$2
work=$3
if [[ -z "${VORN_TEST_PG:-}" ]]; then
    echo "VORN_TEST_PG is not set: no server without TLS to compare with" >&2
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"
cd "$work"
openssl_quiet() { openssl "$@" >/dev/null 2>&1; }
for ca in right wrong; do
    openssl_quiet req -new -x509 -days 2 -nodes -subj "/CN=VORN test authority $ca" \
        -keyout "$ca-ca.key" -out "$ca-ca.crt"
done
openssl_quiet req -new -nodes -subj "/CN=localhost" -keyout server.key -out server.csr
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >server.ext
openssl_quiet x509 -req -in server.csr -CA right-ca.crt -CAkey right-ca.key -CAcreateserial \
    -days 2 -extfile server.ext -out server.crt

port=""
for p in $(seq 54500 54570); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
        port=$p
        break
    fi
done
pgdir=$(mktemp -d /tmp/vorn-pg-tls-XXXXXX)
trap '"$source_dir/scripts/pg-test-server" stop "$pgdir" >/dev/null 2>&1 || true' EXIT
plain=$VORN_TEST_PG
eval "$("$source_dir/scripts/pg-test-server" start "$pgdir" "$port")"
tls=$VORN_TEST_PG
export VORN_TEST_PG=$plain
cluster="$pgdir/data"
install -m 600 server.key server.crt "$cluster/"
chown --reference="$cluster" "$cluster/server.key" "$cluster/server.crt"
PGPASSWORD=$(sed -n 's/.*Password=\([^;]*\).*/\1/p' <<<"$tls") \
    psql -h 127.0.0.1 -p "$port" -U "$(sed -n 's/.*User ID=\([^;]*\).*/\1/p' <<<"$tls")" \
    -d postgres -v ON_ERROR_STOP=1 -q >/dev/null <<'SQL'
alter system set ssl = on;
select pg_reload_conf();
SQL
sleep 1
VORN_TLS_PG=$tls VORN_TLS_CA="$work/right-ca.crt" VORN_TLS_WRONG_CA="$work/wrong-ca.crt" \
    QT_QPA_PLATFORM=offscreen "$program"
