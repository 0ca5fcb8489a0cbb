#!/usr/bin/env bash
# Times quirelle-cli against img2pdf on JPEG 2000 pictures, which both put
# into the PDF as they are: a 3000 x 2000 photo-like JP2, the same as a bare
# codestream, and a 2000 x 1500 grey JP2, each coded by opj_compress at
# 20:1 (the grey one 10:1), on a corpus made in bench/out/jpeg2000/. Prints
# hyperfine's table, the bytes of each PDF and the peak memory. Run by hand;
# the figures are in bench/jpeg2000-results.md.
#
#   bench/jpeg2000.sh [RUNS]     timed runs of each command, default 10
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-10}
out=$PWD/bench/out/jpeg2000
cli=${QUIRELLE_CLI:-$PWD/build/bin/quirelle-cli}
magick=/usr/bin/convert
for tool in img2pdf hyperfine opj_compress; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
mkdir -p "$out"
if [ ! -e "$out/grey.jp2" ]; then
  "$magick" -size 3000x2000 -seed 7 plasma:fractal -blur 0x1.5 -depth 8 "$out/photo.ppm"
  "$magick" -size 2000x1500 -seed 3 plasma:fractal -blur 0x1 -colorspace Gray -depth 8 "$out/grey.pgm"
  opj_compress -i "$out/photo.ppm" -o "$out/photo.jp2" -r 20 >/dev/null
  opj_compress -i "$out/photo.ppm" -o "$out/photo.j2k" -r 20 >/dev/null
  opj_compress -i "$out/grey.pgm" -o "$out/grey.jp2" -r 10 >/dev/null
  rm -f "$out/photo.ppm" "$out/grey.pgm"
fi

# Two cores for each, the same two for all.
cores=${QUIRELLE_BENCH_CORES:-2,3}
commands=()
for name in photo.jp2 photo.j2k grey.jp2; do
  commands+=("$cli -q -j 1 -o $out/${name/./-}-quirelle.pdf $out/$name"
    "img2pdf -o $out/${name/./-}-img2pdf.pdf $out/$name")
done
taskset -c "$cores" hyperfine -w 1 -r "$runs" -N "${commands[@]}"
for name in photo.jp2 photo.j2k grey.jp2; do
  echo "$name: $(stat -c %s "$out/$name") bytes;" \
    "quirelle $(stat -c %s "$out/${name/./-}-quirelle.pdf")," \
    "img2pdf $(stat -c %s "$out/${name/./-}-img2pdf.pdf")"
done
for command in "${commands[@]:0:2}"; do
  echo "$(/usr/bin/time -f '%M KB' $command 2>&1 | tail -n1) peak: ${command%% *}"
done
