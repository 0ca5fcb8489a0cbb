#!/usr/bin/env bash
# The dialog with 2000 pictures in PdfImages: time to the first paint, to
# every status mark, and the repaint times of scrolling and of moving the
# current row (see bench/dialog_startup.cpp), in the list of names and in
# the thumbnail grid. Runs without a display on
# Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#
#   bench/dialog.sh [RUNS]     default 3 runs, each printed
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-3}
out=$PWD/bench/out/dialog
bin=${QUIRELLE_BENCH_DIALOG:-$PWD/build/bin/quirelle_dialog_bench}
count=2000
magick=/usr/bin/convert

if [ ! -x "$bin" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target quirelle_dialog_bench
fi

# Ten distinct photos and drawings, linked under 2000 names: the list, the
# headers and the preview see 2000 files without 2 GB of disk.
stamp="$out/corpus-$count"
if [ ! -e "$stamp" ]; then
  echo "Making $count pictures in $out/PdfImages (once)"
  rm -rf "$out" && mkdir -p "$out/PdfImages" "$out/src"
  for i in 1 2 3 4 5 6 7 8; do
    "$magick" -size 2400x1800 -seed "$i" plasma:fractal -quality 85 "$out/src/$i.jpg"
  done
  for i in 1 2; do
    "$magick" -size 1200x900 -seed "$i" plasma:fractal "$out/src/$i.png"
  done
  for n in $(seq 1 "$count"); do
    if [ $((n % 10)) -eq 0 ]; then
      ln "$out/src/$(( (n / 10) % 2 + 1 )).png" "$out/PdfImages/$(printf %04d "$n").png"
    else
      ln "$out/src/$(( n % 8 + 1 )).jpg" "$out/PdfImages/$(printf %04d "$n").jpg"
    fi
  done
  touch "$stamp"
fi

for run in $(seq 1 "$runs"); do
  for view in list thumbnails; do
    echo "--- run $run, $view"
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$bin" "$out" "$view"
  done
done
