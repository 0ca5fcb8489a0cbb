#!/usr/bin/env bash
# Usage: window_class_test.sh QUIRELLE APP_ID
# The dialog's window, on a real X server with a window manager, carries
# the desktop entry's name as the class of its WM_CLASS, so that a dock
# ties the window to its launcher. Skipped (77) without Xvfb or xprop.
set -uo pipefail
app=$1 id=$2
for tool in xvfb-run xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs inside the X server: the window manager if there is one, the
# program, then a look at its window once it shows (within 30 s, as a
# machine busy with a parallel test run can be slow to start it).
cat >"$work/inside.sh" <<'INSIDE'
app=$1
command -v openbox >/dev/null && { openbox >/dev/null 2>&1 & }
"$app" >/dev/null 2>&1 &
program=$!
window=""
for _ in $(seq 300); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"QuirelleDlg"/ { print $1; exit }')
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] && xprop -id "$window" WM_CLASS
kill "$program" 2>/dev/null
wait "$program" 2>/dev/null
INSIDE
got=$(cd "$work" && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work" XDG_CONFIG_HOME="$work" \
    xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/inside.sh" "$app" 2>&1)
expected="WM_CLASS(STRING) = \"$(basename "$app")\", \"$id\""
if [ "$got" != "$expected" ]; then
    echo "FAIL: expected '$expected', got '$got'"
    exit 1
fi
echo "$got"
