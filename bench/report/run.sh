#!/usr/bin/env bash
# Labels and sheets against their peers, each case a fresh process, ours and the peers
# alternating round by round, outputs read back and compared:
#   (a) 1,000 labels (60 x 40 mm, one per page, QR code + six CJK fields) to one PDF:
#       ours (the label run: per label the QR picture through libMakeQRBarcode, the template
#       read and laid out) against python3-reportlab and glabels-3-batch (the peers' scripts)
#   (b) the 200-line sample-taking sheet to PDF: ours (Report/拿样清单.rmf) against
#       reportlab's LongTable (the peer's script)
#   (c) 1,000 QR pictures: ours (Make loaded by file name, as the run does) against a C
#       program calling libqrencode directly with the same options and writing the same
#       1-bit BMP (QrDirect.c; the files must be equal byte for byte); the loops are timed
#       inside the processes, the processes as a whole too
# Memory: ours for 250 and for 1,000 labels, to show it does not grow with the labels.
#
# usage: bench/report/run.sh [build-dir]     default build-dir: build/ in the repository
#   ROUNDS  rounds of every case (default 5)   PEERS  the peers' folder (default ../shared/peers)
# Installs python3-reportlab and glabels when missing (they are needed by nothing else).
# Prints a Markdown section; with WRITE=1 it replaces the "Labels and sheets" section of
# docs/performance.md with it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${ROUNDS:-5}
peers=$(cd "${PEERS:-$root/../shared/peers}" && pwd)
bin="$build/bench/report/bench_report"
lib="$build/bin/libMakeQRBarcode.so"
[[ -x "$bin" && -x "$build/bench/report/bench_qr_direct" && -f "$lib" ]] || {
    echo "build the benchmarks first: make -C $build bench_report bench_qr_direct" >&2
    exit 1
}
need=()
for p in python3-reportlab glabels zbar-tools poppler-utils fonts-wqy-microhei libqrencode-dev time; do
    dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if ((${#need[@]})); then
    echo "installing ${need[*]}" >&2
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The peers run from a copy of their folder, never from the shared one.
mkdir -p "$work/peers"
cp -r "$peers/labels" "$work/peers/"
cp "$peers/gen_data.py" "$work/peers/"
P="$work/peers/labels"
cd "$work"
/usr/bin/python3 "$P/label_data.py" 1000 labels.csv
/usr/bin/python3 "$P/label_data.py" 250 labels250.csv
/usr/bin/python3 "$P/label_data.py" 200 sheet.csv CYNo CYName CYEName CYCF CYMF CYKZ CYColor CYPriceM
tail -n +2 labels.csv | cut -d, -f1 >keys.txt
sed "s#/tmp/peers-labels/labels.csv#$work/labels.csv#" "$P/label60x40.glabels" >gl.glabels

# One timed case: wall seconds, CPU seconds and peak memory (kB) appended to its file.
timed() {
    local name=$1
    shift
    /usr/bin/time -f "%e %U %S %M" -o "$work/t" "$@" >"$work/out" 2>"$work/err" || {
        cat "$work/err" >&2
        echo "$name failed" >&2
        exit 1
    }
    echo "$(cat "$work/t")" >>"$work/$name.txt"
    [[ ! -s "$work/out" ]] || cat "$work/out" >>"$work/$name.loop.txt"
}
for ((i = 0; i < rounds; i++)); do
    timed labels.ours "$bin" labels labels.csv "$here/label60x40.rmf" "$lib" ours-labels.pdf
    timed labels.reportlab /usr/bin/python3 "$P/rl_labels.py" labels.csv rl-labels.pdf
    timed labels.glabels glabels-3-batch -o gl-labels.pdf -i labels.csv gl.glabels
    timed sheet.ours "$bin" sheet sheet.csv ours-sheet.pdf
    timed sheet.reportlab /usr/bin/python3 "$P/rl_sheet.py" sheet.csv rl-sheet.pdf
    rm -rf qr-ours qr-peer && mkdir qr-peer
    timed qr.ours "$bin" qr keys.txt "$lib" qr-ours
    timed qr.libqrencode "$build/bench/report/bench_qr_direct" keys.txt qr-peer
    timed labels250.ours "$bin" labels labels250.csv "$here/label60x40.rmf" "$lib" ours-250.pdf
done

# What each output holds, read by tools we did not write.
checks=()
check() { # check TEXT COMMAND...: a line for the report, and a failure stops nothing
    if "${@:2}"; then checks+=("ok: $1"); else checks+=("**FAILED**: $1"); fi
}
k1=$(sed -n 1p keys.txt)
kn=$(sed -n 1000p keys.txt)
pages() { pdfinfo "$1" | awk '/^Pages:/{print $2}'; }
qr_page() {
    pdftoppm -f "$2" -l "$2" -r 300 -png -singlefile "$1" "$work/page"
    zbarimg -q --raw "$work/page.png" | head -1
}
row1=$(sed -n 2p labels.csv)
for pdf in ours-labels.pdf rl-labels.pdf gl-labels.pdf; do
    check "$pdf: 1,000 pages" test "$(pages $pdf)" = 1000
    check "$pdf: page 1 QR reads $k1, page 1,000 $kn" \
        test "$(qr_page $pdf 1)/$(qr_page $pdf 1000)" = "$k1/$kn"
    check "$pdf: page 1 shows the first product's six fields" bash -c '
        txt=$(pdftotext -f 1 -l 1 "$1" - | tr -d " \n")
        IFS=, read -r _ no name cf mf kz colour <<<"$2"
        for w in "$no" "$name" "$cf" "$mf" "$kz" "$colour"; do [[ $txt == *"$w"* ]] || exit 1; done' _ "$pdf" "$row1"
done
sp=$(pages ours-sheet.pdf)
check "ours-sheet.pdf: $sp pages, every page numbered 第n页/共${sp}页" \
    test "$(pdftotext ours-sheet.pdf - | tr -d ' ' | grep -c "^第[0-9]*页/共${sp}页$")" = "$sp"
for pdf in ours-sheet.pdf rl-sheet.pdf; do
    missing=0
    txt=$(pdftotext "$pdf" - | tr -d ' ')
    while IFS=, read -r no _; do grep -q -- "$no" <<<"$txt" || missing=$((missing + 1)); done < <(tail -n +2 sheet.csv)
    check "$pdf: all 200 product numbers ($missing missing), $(pages $pdf) pages" test "$missing" = 0
done
check "QR pictures: 1,000 of ours and of the peer" \
    test "$(ls qr-ours | wc -l)/$(ls qr-peer | wc -l)" = "1000/1000"
for k in "$k1" "$kn"; do
    check "QR picture of $k: ours and the peer read the same" \
        test "$(zbarimg -q --raw qr-ours/$k.bmp)" = "$(zbarimg -q --raw qr-peer/$k.bmp)"
done
differing=0
while read -r k; do cmp -s "qr-ours/$k.bmp" "qr-peer/$k.bmp" || differing=$((differing + 1)); done <keys.txt
check "QR pictures: ours and the peer's byte for byte the same ($differing of 1,000 differ)" \
    test "$differing" = 0

/usr/bin/python3 - "$work" "$rounds" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)" "${checks[@]}" <<'PY' >"$work/section.md"
import statistics, sys
work, rounds, cores, load, checks = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5:]
def med(name):
    rows = [list(map(float, l.split())) for l in open(f"{work}/{name}.txt")]
    return (statistics.median(r[0] for r in rows) * 1000, statistics.median(r[1] + r[2] for r in rows) * 1000,
            statistics.median(r[3] for r in rows) / 1024)
cases = [
    ("(a) 1,000 labels to PDF", "labels.ours", ["labels.reportlab", "labels.glabels"], 0.5),
    ("(b) 200-line sheet to PDF", "sheet.ours", ["sheet.reportlab"], 0.5),
    ("(c) 1,000 QR pictures", "qr.ours", ["qr.libqrencode"], 1.5),
]
print("## Labels and sheets\n")
print(f"Command: `bench/report/run.sh build` ({rounds} rounds; each case a fresh process, ours and the peers "
      f"alternating; {cores} cores, load {load} at the end). Wall and CPU time are medians, memory the median peak "
      "resident size.\n")
print("| Case | Program | wall ms | CPU ms | peak MB | ours / peer (wall) | goal |")
print("|---|---|---:|---:|---:|---:|---|")
for title, ours, others, goal in cases:
    o = med(ours)
    print(f"| {title} | ours | {o[0]:.0f} | {o[1]:.0f} | {o[2]:.1f} | | |")
    for p in others:
        m = med(p)
        ratio = o[0] / m[0]
        verdict = "met" if ratio <= goal else "**not met**"
        print(f"| | {p.split('.', 1)[1]} | {m[0]:.0f} | {m[1]:.0f} | {m[2]:.1f} | {ratio:.2f} | ≤ {goal} ({verdict}) |")
def loop(name):
    return statistics.median(float(l) for l in open(f"{work}/{name}.loop.txt"))
lo, lp = loop("qr.ours"), loop("qr.libqrencode")
verdict = "met" if lo / lp <= 1.5 else "**not met**"
print(f"| (c) the loops alone, timed inside the processes | ours {lo:.0f} ms | libqrencode {lp:.0f} ms | | | {lo / lp:.2f} | ≤ 1.5 ({verdict}) |")
a, b = med("labels250.ours"), med("labels.ours")
print(f"\nMemory of the label run: {a[2]:.1f} MB peak for 250 labels, {b[2]:.1f} MB for 1,000 "
      "(each label is drawn into the PDF as soon as it is laid out).\n")
print("Notes: ours makes each label as the label run does (QR picture through the library, template read, "
      "laid out, drawn into the PDF); the peers draw from the same CSV. The QR floor calls libqrencode and "
      "writes the same 1-bit bitmaps as ours, byte for byte (checked below), each module row built once; "
      "both encode at level H with the smallest version. "
      "The peers' sheet fits more lines on a page (4 pages against our 6: our rows are 6 mm high, wrapped "
      "cells grow). Qt's PDF writer keeps page sizes in whole points (170 x 113 pt for 60 x 40 mm).\n")
print("Outputs read back:\n")
for c in checks:
    print(f"- {c}")
PY
cat "$work/section.md"
if [[ "${WRITE:-0}" == 1 ]]; then
    /usr/bin/python3 - "$root/docs/performance.md" "$work/section.md" <<'PY'
import re, sys
doc, section = sys.argv[1], open(sys.argv[2], encoding="utf-8").read()
text = open(doc, encoding="utf-8").read()
pattern = re.compile(r"## Labels and sheets\n.*?(?=\n## |\Z)", re.S)
text = pattern.sub(lambda m: section.rstrip("\n") + "\n", text) if pattern.search(text) else text.rstrip("\n") + "\n\n" + section
open(doc, "w", encoding="utf-8").write(text)
PY
    echo "wrote the section into docs/performance.md" >&2
fi
