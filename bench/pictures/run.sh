#!/usr/bin/env bash
# Pictures as a user meets them, each case in a fresh process, ours and the floors alternating:
#  (b) uploading 20 photographs of 4000 x 3000 to an FTP server on loopback (active mode, as the
#      module uses it), thumbnails and records included, against the larger of two floors:
#      curl -T putting the same files in one session (the command of ../shared/peers/ftp) and
#      making the 20 thumbnails alone on all cores;
#  (c) the archive window's strip of a product with 30 pictures, built by a click on its row,
#      against only decoding the 30 stored thumbnails.
# Checks: after every upload the 20 files on the server equal the sources byte for byte (ours
# and curl's); ours recorded 20 thumbnails and the floor made 20; the strip shows the 30 tiles
# the floor decoded.
#
# usage: bench/pictures/run.sh [build-dir]      ROUNDS (default 7) rounds of each side
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${ROUNDS:-7}
bin="$build/bench/pictures/bench_pictures"
[[ -x "$bin" ]] || { echo "bench_pictures not built: make -C $build bench_pictures" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

work=$(mktemp -d /tmp/vorn-bench-pictures-XXXXXX)
ftp="$work/ftp"
cleanup() {
    "$root/scripts/ftp-test-server" stop "$ftp" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

photos="$build/bench/pictures/photos"
if [[ $(ls "$photos"/*.jpg 2>/dev/null | wc -l) -ne 20 ]]; then
    rm -rf "$photos"
    "$bin" make-pictures "$photos" 20
fi
files=("$photos"/*.jpg)
bytes=$(cat "${files[@]}" | wc -c)

eval "$("$root/scripts/ftp-test-server" start "$ftp" 0)"
yp="$VORN_TEST_FTP_ROOT/YP"

same_on_server() { # $1: the names on the server in the order of the sources
    local i=0
    for f in "${files[@]}"; do
        i=$((i + 1))
        cmp -s "$f" "$yp/$(printf "$1" "$i" "$(basename "$f")")" || { echo "MISMATCH $f" >&2; exit 1; }
    done
}
ms_of() { awk '/^ms /{print $2}' "$1"; }
now_ms() { date +%s%N | awk '{printf "%.2f", $1 / 1e6}'; }

list=$(IFS=,; echo "${files[*]}")
for ((r = 0; r < rounds; r++)); do
    rm -rf "$yp"
    t0=$(now_ms)
    curl -sS --fail --ftp-create-dirs --ftp-port - -u "$VORN_TEST_FTP_USER:$VORN_TEST_FTP_PASSWORD" \
        -T "{$list}" "$VORN_TEST_FTP/YP/"
    t1=$(now_ms)
    echo "$t0 $t1" | awk '{printf "%.2f\n", $2 - $1}' >>"$work/curl.txt"
    same_on_server "%.0s%s"

    "$bin" thumbs "${files[@]}" >"$work/t.out"
    ms_of "$work/t.out" >>"$work/thumbs.txt"
    grep -q '^made 20$' "$work/t.out"

    rm -rf "$yp"
    "$bin" upload "$work/up.db" "$VORN_TEST_FTP" "$VORN_TEST_FTP_USER" "$VORN_TEST_FTP_PASSWORD" \
        "${files[@]}" >"$work/u.out"
    ms_of "$work/u.out" >>"$work/ours.txt"
    same_on_server "A1024-%d.jpg%.0s"
done

"$bin" strip-setup "$work/strip.db" 30
for ((r = 0; r < rounds; r++)); do
    "$bin" strip "$work/strip.db" 5 >"$work/s.out"
    ms_of "$work/s.out" | tail -n +2 >>"$work/strip.txt"
    "$bin" decode "$work/strip.db" 5 >"$work/d.out"
    ms_of "$work/d.out" | tail -n +2 >>"$work/decode.txt"
done
strip_check=$(awk '/^check/{print $2}' "$work/s.out")
decode_check=$(awk '/^check/{print $2}' "$work/d.out")
[[ "$strip_check" == 30 && "$decode_check" == 30 ]] || { echo "strip shows $strip_check of $decode_check" >&2; exit 1; }

echo "== $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds; 20 JPEGs of 4000 x 3000, $bytes bytes; pyftpdlib on 127.0.0.1, active mode"
/usr/bin/python3 - "$work" <<'PY'
import statistics, sys
w = sys.argv[1]
def med(name):
    return statistics.median(float(x) for x in open(f"{w}/{name}.txt") if x.strip())
curl, thumbs, ours = med("curl"), med("thumbs"), med("ours")
floor = max(curl, thumbs)
print(f"(b) upload of 20 pictures, medians: curl -T one session {curl:.0f} ms, "
      f"thumbnails alone on all cores {thumbs:.0f} ms, ours {ours:.0f} ms: "
      f"{ours / floor:.2f}x the larger floor (goal <= 1.3x)")
strip, decode = med("strip"), med("decode")
print(f"(c) strip of 30 thumbnails, medians: ours {strip:.2f} ms, decoding alone {decode:.2f} ms: "
      f"{strip / decode:.2f}x (goal <= 1.5x)")
PY
