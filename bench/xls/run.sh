#!/bin/sh
# Times XlsWriter (bench_xls) against python3-xlwt writing the same product list of
# 65,535 rows x 40 columns under a caption row (65,536 sheet rows, one full BIFF8 sheet),
# each as a whole process, and reports the peak memory of each.
#
# usage: bench/xls/run.sh [build-dir]        default build-dir: build/ in the repository
#   ROWS, COLS, RUNS change the size and the number of timed runs;
#   VERIFY=1 also has xlrd read both files and compare them cell by cell.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
rows=${ROWS:-65535}
cols=${COLS:-40}
runs=${RUNS:-3}

bench=$(find "$build" -type f -name bench_xls -perm -u+x | head -n 1)
if [ -z "$bench" ]; then
    echo "bench_xls not found under $build: build the bench_xls target first" >&2
    exit 1
fi
/usr/bin/python3 -c 'import xlwt' || { echo "python3-xlwt is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ours="$bench --rows $rows --cols $cols --out $work/ours.xls"
peer="/usr/bin/python3 $here/xlwt_export.py $rows $cols $work/xlwt.xls"

echo "== $rows rows x $cols columns; $(nproc) cores; load: $(cut -d' ' -f1-3 /proc/loadavg)"
if command -v hyperfine >/dev/null; then
    hyperfine --warmup 1 --runs "$runs" --export-json "$work/times.json" \
        --command-name XlsWriter "$ours" --command-name xlwt "$peer"
    /usr/bin/python3 - "$work/times.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
a, b = r["XlsWriter"], r["xlwt"]
print("time     XlsWriter %.3f s (± %.3f)   xlwt %.3f s (± %.3f)   xlwt / XlsWriter = %.1fx"
      % (a["mean"], a["stddev"], b["mean"], b["stddev"], b["mean"] / a["mean"]))
# CPU time is steadier than wall time on a machine that other work shares.
ca, cb = a["user"] + a["system"], b["user"] + b["system"]
print("cpu      XlsWriter %.3f s             xlwt %.3f s             xlwt / XlsWriter = %.1fx"
      % (ca, cb, cb / ca))
PY
else
    echo "hyperfine not installed: one run each" >&2
fi

if [ -x /usr/bin/time ]; then
    for name in XlsWriter xlwt; do
        if [ $name = XlsWriter ]; then cmd=$ours; else cmd=$peer; fi
        /usr/bin/time -f "%e %M" -o "$work/usage" $cmd >/dev/null
        read -r secs kb <"$work/usage"
        printf 'memory   %-9s peak RSS %6d MB   (%s s in this run)\n' $name $((kb / 1024)) "$secs"
    done
else
    echo "/usr/bin/time is missing (Debian package 'time'): no peak memory figures" >&2
fi
printf 'files    XlsWriter %d bytes   xlwt %d bytes\n' \
    "$(stat -c %s "$work/ours.xls")" "$(stat -c %s "$work/xlwt.xls")"

if [ "${VERIFY:-0}" = 1 ]; then
    /usr/bin/python3 - "$work/ours.xls" "$work/xlwt.xls" <<'PY'
import sys, xlrd
a, b = (xlrd.open_workbook(p).sheet_by_index(0) for p in sys.argv[1:3])
assert (a.nrows, a.ncols) == (b.nrows, b.ncols), ((a.nrows, a.ncols), (b.nrows, b.ncols))
diff = sum(1 for r in range(a.nrows) for x, y in zip(a.row(r), b.row(r))
           if (x.ctype, x.value) != (y.ctype, y.value))
print("verify   %d x %d cells read by xlrd, %d differ" % (a.nrows, a.ncols, diff))
sys.exit(1 if diff else 0)
PY
fi
