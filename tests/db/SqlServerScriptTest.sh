#!/usr/bin/env bash
# The SQL Server scripts of db/ parse as T-SQL (sqlfluff's tsql dialect), with no server at hand:
# the schema and every upgrade script pass, and copies of the schema with a fault put in are
# reported at the statement that holds it, so that a passing run means the check looks.
# Usage: SqlServerScriptTest.sh <source folder> <work folder>
set -euo pipefail
source_dir=$1
work=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
if ! command -v sqlfluff >/dev/null; then
    echo "SKIP: sqlfluff is not installed (scripts/bootstrap installs it)"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"

# Parses one file into $work/parse.log; fails when the parser found a section it cannot read.
parse() {
    sqlfluff parse --dialect tsql "$1" >"$work/parse.log" 2>&1
}

for f in "$source_dir"/db/sqlserver/schema.sql "$source_dir"/db/sqlserver/upgrade/*.sql; do
    parse "$f" || {
        grep PRS "$work/parse.log" >&2 || tail -n 20 "$work/parse.log" >&2
        fail "${f#"$source_dir"/} does not parse as T-SQL"
    }
done

# Faults put into a copy of the schema: a sed expression, and the line the parser must name
# (the line of the statement that holds the fault).
schema="$source_dir/db/sqlserver/schema.sql"
line_of() {
    grep -n -m 1 -F -- "$1" "$schema" | cut -d: -f1
}
cases=(
    "s/^    KCUnit     NVARCHAR(20)\$/    KCUnit     NVARCHAR(20/|$(line_of 'CREATE TABLE dbo.CP_YDang (')"
    "s/^CREATE TABLE dbo.SY_Version (/CREATE TABEL dbo.SY_Version (/|$(($(line_of 'CREATE TABLE dbo.SY_Version (') - 1))"
)
for c in "${cases[@]}"; do
    fault=${c%|*}
    line=${c##*|}
    sed "$fault" "$schema" >"$work/broken.sql"
    ! cmp -s "$schema" "$work/broken.sql" || fail "the fault '$fault' changed nothing in the schema"
    if parse "$work/broken.sql"; then
        fail "a schema with the fault '$fault' passed the check"
    fi
    grep -Eq "L: *$line \| .*PRS" "$work/parse.log" || {
        grep PRS "$work/parse.log" >&2 || true
        fail "the fault '$fault' was not reported at line $line"
    }
done
echo "the SQL Server scripts parse; the broken copies are reported"
