#!/usr/bin/env bash
# Times quirelle-cli against img2pdf on GIFs: one large picture of 256
# colours (its page keeps the palette), and an animation's frames with
# --all-frames, on a corpus made in bench/out/gif/. Run by hand; the figures
# are in bench/gif-results.md. ImageMagick is left out: Debian's policy
# forbids it to write PDF.
#
#   bench/gif.sh [RUNS]     timed runs of each command, default 10
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-10}
out=$PWD/bench/out/gif
cli=${QUIRELLE_CLI:-$PWD/build/bin/quirelle-cli}
magick=/usr/bin/convert
for tool in img2pdf hyperfine; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
mkdir -p "$out"
[ -e "$out/large.gif" ] || "$magick" -size 3000x2000 -seed 1 plasma:fractal -colors 256 "$out/large.gif"
[ -e "$out/frames.gif" ] ||
  "$magick" -delay 10 -size 800x600 -seed 2 plasma:fractal -colors 128 \
    \( -size 300x200 xc:blue -set page +50+40 \) \( -size 200x200 xc:lime -set page +500+300 \) \
    "$out/frames.gif"

# Two cores for each, the same two for all.
cores=${QUIRELLE_BENCH_CORES:-2,3}
taskset -c "$cores" hyperfine -w 1 -r "$runs" -N \
  "$cli -q -j 1 -o $out/large-quirelle.pdf $out/large.gif" \
  "img2pdf -o $out/large-img2pdf.pdf $out/large.gif" \
  "$cli -q -j 1 --all-frames -o $out/frames-quirelle.pdf $out/frames.gif" \
  "img2pdf -o $out/frames-img2pdf.pdf $out/frames.gif"
for pdf in "$out"/*.pdf; do
  echo "$(basename "$pdf"): $(stat -c %s "$pdf") bytes"
done
for command in "$cli -q -j 1 -o $out/large-quirelle.pdf $out/large.gif" \
  "img2pdf -o $out/large-img2pdf.pdf $out/large.gif"; do
  echo "$(/usr/bin/time -f '%M KB' $command 2>&1 | tail -n1) peak: ${command%% *}"
done
