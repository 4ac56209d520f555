#!/usr/bin/env bash
# The user's guide and its pictures agree: every picture it names is in docs/user-guide/ under the
# name the demo tour gives that window (scripts/user-guide-pictures copies them from the tour),
# and no picture lies there that the guide does not show.
# Usage: UserGuideTest.sh <source folder>
set -euo pipefail
docs="$1/docs"
named=$(grep -o '(user-guide/[^)]*)' "$docs/user-guide.md" | tr -d '()' | sort -u)
present=$(cd "$docs" && ls user-guide/* | sort)
[[ -n "$named" ]] || { echo "FAIL: the guide shows no picture" >&2; exit 1; }
if [[ "$named" != "$present" ]]; then
    echo "FAIL: the guide's pictures and docs/user-guide/ differ (run scripts/user-guide-pictures):" >&2
    diff <(echo "$named") <(echo "$present") >&2 || true
    exit 1
fi
for p in $named; do
    name=$(basename "$p" .png)
    # The tour names a window's picture kindN.png or kindN-<what>.png, the dialog dictionary.png.
    [[ "$name" =~ ^(kind[1-4](-[a-z]+)?|dictionary)$ ]] ||
        { echo "FAIL: $p is not a picture of the tour" >&2; exit 1; }
    [[ $(head -c 8 "$docs/$p" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
        { echo "FAIL: $p is not a PNG picture" >&2; exit 1; }
done
echo "user guide: $(wc -w <<<"$named") pictures, all present"
