#!/usr/bin/env bash
# Usage: scripts/screenshot.sh [BUILD [OUTPUT]]
# Takes the AppStream screenshot (res/screenshots/main-dialog.png) from the
# real dialog of BUILD (default: build, already built): the program starts
# on Xvfb under openbox beside a PdfImages folder of the sample pictures,
# with settings of its own, and the window is taken with its frame once it
# has painted. Also: cmake --build build --target screenshot.
# Without Xvfb, openbox, xwininfo or ImageMagick's import it says what is
# missing and exits 0 (77 with --test), leaving OUTPUT as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
test_mode=0
if [ "${1:-}" = "--test" ]; then
    test_mode=1
    shift
fi
build=${1:-build}
out=${2:-res/screenshots/main-dialog.png}
skip() {
    echo "screenshot: skipped: $*"
    exit $((test_mode ? 77 : 0))
}
for tool in xvfb-run openbox xwininfo xprop import compare convert; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
for program in quirelle quirelle-make-samples; do
    [ -x "$build/bin/$program" ] || { echo "screenshot: $build/bin/$program is not built" >&2; exit 1; }
done
build=$(cd "$build" && pwd)
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
QT_QPA_PLATFORM=offscreen "$build/bin/quirelle-make-samples" "$work/PdfImages" >/dev/null

# Runs inside the X server; writes the picture to $2.
cat >"$work/inside.sh" <<'INSIDE'
set -u
[ -n "${SCREENSHOT_TRACE:-}" ] && set -x
app=$1 picture=$2
openbox >/dev/null 2>&1 &
wm=$!
# The window manager owns the screen before the window maps, so that the
# window gets its frame.
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
"$app" >/dev/null 2>&1 &
program=$!
window=""
for _ in $(seq 150); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"QuirelleDlg"/ { print $1; exit }')
    [ -n "$window" ] && break
    sleep 0.1
done
status=1
if [ -n "$window" ]; then
    # The window manager frames the window (its extents say how), then the
    # dialog paints the list and the preview: the picture is taken once two
    # takes half a second apart agree and the window is not blank.
    frame=""
    for _ in $(seq 50); do
        frame=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' | tr -d ' ')
        [ -n "$frame" ] && break
        sleep 0.1
    done
    IFS=, read -r left right top bottom <<<"${frame:-0,0,0,0}"
    previous=""
    for take in $(seq 20); do
        sleep 0.5
        geometry=$(xwininfo -id "$window")
        x=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$geometry")
        y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$geometry")
        w=$(awk '/Width:/ { print $NF }' <<<"$geometry")
        h=$(awk '/Height:/ { print $NF }' <<<"$geometry")
        shot="$picture.$take.png"
        import -window root -crop "$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))" \
            +repage "$shot" || continue
        if [ -n "$previous" ] && [ "$(compare -metric AE "$previous" "$shot" null: 2>&1)" = 0 ] &&
            awk -v m="$(convert "$shot" -format '%[fx:mean]' info:)" 'BEGIN { exit !(m > 0.2) }'; then
            mv "$shot" "$picture"
            status=0
            break
        fi
        previous=$shot
    done
fi
kill "$program" "$wm" 2>/dev/null
wait 2>/dev/null
exit $status
INSIDE

taken="$work/screenshot.png"
(cd "$work" && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR \
    SCREENSHOT_TRACE="${SCREENSHOT_TRACE:-}" HOME="$work" XDG_CONFIG_HOME="$work/config" LANG=C.UTF-8 \
    xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/inside.sh" "$build/bin/quirelle" "$taken") ||
    { echo "screenshot: the dialog's window could not be taken" >&2; exit 1; }
cp "$taken" "$out"
echo "screenshot: $out ($(identify -format '%wx%h' "$out" 2>/dev/null || echo taken))"
