#!/usr/bin/env bash
# Usage: screenshot_test.sh SCREENSHOT_SCRIPT BUILD
# The AppStream screenshot's step takes the real window: a picture of the
# dialog, painted and of its size. Skipped (77) where the script
# skips, without Xvfb or openbox.
set -uo pipefail
script=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$script" --test "$build" "$work/shot.png"
status=$?
[ "$status" -eq 0 ] || exit "$status"
size=$(identify -format '%w %h' "$work/shot.png") || { echo "FAIL: no picture was taken"; exit 1; }
read -r width height <<<"$size"
if [ "$width" -lt 400 ] || [ "$height" -lt 250 ]; then
    echo "FAIL: the screenshot is only ${width}x${height}"
    exit 1
fi
echo "screenshot ${width}x${height}"
