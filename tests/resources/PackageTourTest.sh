#!/usr/bin/env bash
# The Debian package, unpacked into a scratch root as dpkg would lay it out, runs the demo tour:
# the host finds the module in its library folder, the templates and settings in the install
# location, and writes the database, the layouts and YPFile.INI into the user's own folders,
# never into the install location. A folder put beside the host program still wins.
# Usage: PackageTourTest.sh <build folder> <work folder> <test_module_folders>
set -euo pipefail
build=$1
work=$2
folders_test=$3
rm -rf "$work"
mkdir -p "$work"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --build "$build" --target package >"$work/package.log" 2>&1 || {
    cat "$work/package.log" >&2
    fail "the package could not be made"
}
deb=$(ls -t "$build"/vorn_*.deb | head -n 1)
root="$work/root"
dpkg-deb -x "$deb" "$root"

# What Debian expects where, and the settings kept as a configuration file over upgrades.
for f in usr/bin/vorn-host usr/bin/vorn-dictionary usr/share/vorn/Report/样品标签.rmf \
    usr/share/vorn/db/postgresql/schema.sql etc/vorn/VORN.ini \
    usr/share/applications/vorn.desktop usr/share/icons/hicolor/scalable/apps/vorn.svg \
    usr/share/doc/vorn/README.md; do
    [[ -e "$root/$f" ]] || fail "the package lacks /$f"
done
ls "$root"/usr/lib/*/vorn/libVORN.so "$root"/usr/lib/*/vorn/libMakeQRBarcode.so >/dev/null ||
    fail "the package lacks the module or the QR library"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6sql6-psql' || fail "the SQL drivers are not declared"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx '/etc/vorn/VORN.ini' ||
    fail "/etc/vorn/VORN.ini is not a configuration file"

home="$work/home"
mkdir -p "$home"
before=$(cd "$root" && find . | sort)
run_tour() {
    env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$home" \
        QT_QPA_PLATFORM=offscreen "$root/usr/bin/vorn-host" --tour "$1" >"$work/tour.log" 2>&1 || {
        cat "$work/tour.log" >&2
        fail "the tour of the installed program ended with status $?"
    }
}
run_tour "$work/shots"
for kind in 1 2 3 4; do
    ls "$work/shots"/*"$kind"*.png >/dev/null 2>&1 || fail "the tour saved no screenshot of kind $kind"
done
[[ -s "$home/.local/share/vorn/data/vorn.db" ]] || fail "the database is not in the user's data folder"
after=$(cd "$root" && find . | sort)
[[ "$before" == "$after" ]] || fail "the program wrote into the install location: $(diff <(echo "$before") <(echo "$after"))"

# The order of the places the installed module looks in, from inside the unpacked package.
cp "$folders_test" "$root/usr/bin/"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home-folders" \
    "$root/usr/bin/$(basename "$folders_test")" --gtest_filter='*Installed*' >"$work/folders.log" 2>&1 || {
    cat "$work/folders.log" >&2
    fail "the installed module looks for its files in the wrong places"
}
! grep -q 'SKIPPED' "$work/folders.log" || fail "the installed layout was not recognised"
rm "$root/usr/bin/$(basename "$folders_test")"

# A data folder beside the installed host program is the one used.
mkdir "$root/usr/bin/data"
run_tour "$work/shots2"
[[ -s "$root/usr/bin/data/vorn.db" ]] || fail "a data folder beside the host program was passed over"
echo "package tour: ok"
