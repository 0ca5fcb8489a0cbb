#!/usr/bin/env bash
# Scanned pages against img2pdf: 40 A4 pages at 300 dpi made here from
# text (10 Group 4 TIFFs, 10 1-bit PNGs, 10 two-level 8-bit grey PNGs, 10
# phone-photo-like JPEGs of a page under uneven light), each set turned
# into one PDF by quirelle-cli (the photos with --colour bw) and by img2pdf.
# Prints bytes and the median time of RUNS runs (img2pdf's with a sync of
# its output). Run by hand:
#
#   bench/documents.sh [RUNS]     (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
cli=${QUIRELLE_CLI:-$PWD/build/bin/quirelle-cli}
out=$PWD/bench/out/documents
magick=/usr/bin/convert
mkdir -p "$out"/{tiff,png,grey,photo}
# Stamp 2: the grey pages are 8 bits a pixel (ImageMagick had written the
# earlier ones with 1 bit, as it does for a picture of two levels unless told).
if [ ! -e "$out/stamp-2" ]; then
  echo "Making the pages in $out (once)"
  for n in $(seq 1 10); do
    text=$(tail -c +$((n * 2500)) /usr/share/common-licenses/GPL-3 | head -c 2600 | tr -d '"@%\\' || true)
    page="$out/page-$n.png"
    "$magick" -size 2480x3508 xc:white -font DejaVu-Serif -pointsize 38 -fill black \
      -annotate +150+250 "$text" -threshold 50% -density 300 -units PixelsPerInch "$page"
    rm -f "$out/tiff/$n.tif" "$out/png/$n.png" "$out/grey/$n.png" "$out/photo/$n.jpg"
    "$magick" "$page" -monochrome -compress Group4 "$out/tiff/$n.tif"
    "$magick" "$page" -monochrome -define png:bit-depth=1 "$out/png/$n.png"
    "$magick" "$page" -colorspace Gray -define png:color-type=0 -define png:bit-depth=8 "$out/grey/$n.png"
    # The page photographed: 3000 x 4000, in shadow towards the right, grain, JPEG.
    "$magick" "$page" -resize 3000x4000! \( -size 3000x4000 gradient:gray30-gray95 -rotate 90 \
      -resize 3000x4000! \) -compose Multiply -composite -attenuate 0.3 +noise Gaussian \
      -blur 0x0.8 -quality 85 "$out/photo/$n.jpg"
    rm -f "$page"
  done
  touch "$out/stamp-2"
fi

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
time_of() {
  for ((r = 0; r < runs; r++)); do
    /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -n 1
  done | median
}

printf '%-22s %12s %8s %12s %8s\n' "pages (10 each)" "quirelle B" "s" "img2pdf B" "s+sync"
for set in tiff png grey photo; do
  extra=()
  [ "$set" = photo ] && extra=(--colour bw)
  q="$out/quirelle-$set.pdf" i="$out/img2pdf-$set.pdf"
  tq=$(time_of "$cli" -q "${extra[@]}" -o "$q" "$out/$set")
  # img2pdf leaves its file to the page cache; quirelle-cli has it on disk.
  ti=$(time_of bash -c 'img2pdf -o "$1" "${@:2}" && sync "$1"' _ "$i" "$out/$set"/*)
  printf '%-22s %12s %8s %12s %8s\n' "$set" "$(stat -c %s "$q")" "$tq" "$(stat -c %s "$i")" "$ti"
done
