#!/usr/bin/env bash
# Runs every shell command of docs/administration.md, in the order the guide gives them, against
# a PostgreSQL server of its own (TLS and pg_hba.conf are changed, so no other test's server),
# with the guide's names replaced by this test's (the guide lists the replacements).
# Usage: AdministrationGuideTest.sh <source folder> <build folder> <work folder>
set -euo pipefail
source_dir=$1
build=$2
work=$3
rm -rf "$work"
mkdir -p "$work/home" "$work/backups" "$work/store"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

port=""
for p in $(seq 54420 54490); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
        port=$p
        break
    fi
done
[[ -n "$port" ]] || fail "no free port for the guide's server"
pgdir=$(mktemp -d /tmp/vorn-pg-guide-XXXXXX)
trap '"$source_dir/scripts/pg-test-server" stop "$pgdir" >/dev/null 2>&1 || true' EXIT
pgenv=$("$source_dir/scripts/pg-test-server" start "$pgdir" "$port") || fail "no PostgreSQL server"
eval "$pgenv"
# The superuser of the throwaway cluster stands for postgres.
PGUSER=$(sed -n 's/.*User ID=\([^;]*\).*/\1/p' <<<"$VORN_TEST_PG")
PGPASSWORD=$(sed -n 's/.*Password=\([^;]*\).*/\1/p' <<<"$VORN_TEST_PG")
export PGHOST=127.0.0.1 PGPORT=$port PGUSER PGPASSWORD PGDATABASE=postgres
cluster=$(psql -Atc 'show data_directory')
cluster_owner=$(stat -c %U "$cluster")

# A workstation's embedded database, made by the module, for the SQLite sections.
export HOME="$work/home" PATH="$build/bin:$PATH"
unset XDG_CONFIG_HOME XDG_DATA_HOME
mkdir -p "$HOME/.local/share/vorn/data"
vorn-demo-data --connection "Provider=SQLite;Data Source=$HOME/.local/share/vorn/data/vorn.db" \
    --products 200 >"$work/demo.log" 2>&1 || fail "no demo database: $(cat "$work/demo.log")"
echo picture >"$work/store/CT0000001.jpg"

# Every ```sh block of the guide, in order, with this test's names.
blocks="$work/guide.sh"
awk '/^```sh$/ { inblock = 1; next } /^```/ { inblock = 0; next } inblock' \
    "$source_dir/docs/administration.md" >"$blocks"
[[ $(grep -c . "$blocks") -gt 20 ]] || fail "the guide's commands were not found"
sed -i -e "s#/etc/postgresql/15/main#$cluster#g" \
    -e "s#-o postgres#-o $cluster_owner#g" \
    -e "s#/usr/share/vorn#$source_dir#g" \
    -e "s#/var/backups/vorn#$work/backups#g" \
    -e "s#/srv/vorn-pictures#$work/store#g" \
    -e "s#/tmp/vorn-check#$work/check#g" \
    -e "s#/tmp/vorn-recovered.db#$work/recovered.db#g" \
    -e "s#/tmp/server#$work/server#g" \
    -e "s#db\.office\.lan#127.0.0.1#g" \
    -e "s#192\.168\.1\.0/24#127.0.0.1/32#g" \
    -e "s#Port=5432#Port=$port#g" \
    -e 's#\bsudo ##g' "$blocks"
QT_QPA_PLATFORM=offscreen bash -euo pipefail "$blocks" >"$work/guide.log" 2>&1 || {
    cat "$work/guide.log" >&2
    fail "a command of the guide failed"
}

# What the commands were for, checked from outside them. The workstations' role writes rows
# through the module's own statements (the demo data program draws serial numbers and inserts
# products, pictures' records and stock movements).
VORN_CONNECTION="Provider=PostgreSQL;Data Source=127.0.0.1;Port=$port;Initial Catalog=vorn;User ID=vorn;Password=station-change-me" \
    vorn-demo-data --products 30 --seed 7 >"$work/station.log" 2>&1 ||
    fail "the workstations' role cannot write: $(cat "$work/station.log")"
ls "$work/check"/kind2.png >/dev/null 2>&1 || fail "the workstation's check saved no window"
[[ $(PGSSLMODE=require psql -d vorn -Atc "select ssl from pg_stat_ssl where pid = pg_backend_pid()") == t ]] ||
    fail "the server does not speak TLS after the guide's set-up"
ls "$work/backups"/vorn-*.dump "$work/backups"/vorn-*.db "$work/backups"/pictures-*.tar.gz \
    >/dev/null || fail "a backup is missing"
tables="select string_agg(tablename, ',' order by tablename) from pg_tables where schemaname = 'public'"
[[ $(psql -d vorn -Atc "$tables") == "$(psql -d vorn_before_restore -Atc "$tables")" &&
    $(psql -d vorn -Atc "$tables") == *cp_ydang* ]] || fail "the restored database lacks tables"
[[ $(sqlite3 "$work/recovered.db" "select count(*) from CP_YDang") == 200 ]] ||
    fail "the rows written out of the SQLite file are not all there"
echo "administration guide: every command ran"
