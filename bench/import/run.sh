#!/bin/sh
# Times the import of products (bench_import: a .xlsx of ROWS rows read, checked against an
# archive of BASE products and written in one transaction, as a fresh process each time)
# against its floor: sqlite3's .import of the same rows as CSV into a bare table, plus
# openpyxl (read-only mode) reading the same workbook. The three run in turn, RUNS times; the
# ratio is taken run by run. Then the peak memory of the import at 10,000 and ROWS rows.
#
# usage: bench/import/run.sh [build-dir]     default build-dir: build/ in the repository
#   ROWS (100000), BASE (1000000), RUNS (3); WORK: a folder to keep the archive between runs.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
bench=$(find "$build" -type f -name bench_import -perm -u+x | head -n 1)
demo=$(find "$build" -type f -name vorn-demo-data -perm -u+x | head -n 1)
if [ -z "$bench" ] || [ -z "$demo" ]; then
    echo "bench_import or vorn-demo-data not found under $build: build them first" >&2
    exit 1
fi
/usr/bin/python3 -c 'import openpyxl' || { echo "python3-openpyxl is not installed" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed" >&2; exit 1; }
exec /usr/bin/python3 "$here/run.py" "$bench" "$demo"
