#!/usr/bin/env bash
# Times quirelle-cli against img2pdf, ImageMagick's convert and the floor of
# copying the JPEGs and joining them into one file, on a corpus this script
# makes itself in bench/out/. Run by hand (it takes a few minutes); it is not
# part of the test suite.
#
#   bench/run.sh [RUNS]     timed runs of each command, default 5; the median counts
#
# QUIRELLE_CLI names the binary to time (default build/bin/quirelle-cli,
# built here when missing).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
out=$PWD/bench/out
cli=${QUIRELLE_CLI:-$PWD/build/bin/quirelle-cli}
decode_bench=$PWD/build/bin/quirelle_png_decode_bench
jpeg_count=200
png_count=40
size=2400x1800
# The real ImageMagick, not whatever else answers to "convert" on PATH.
magick=/usr/bin/convert

# --- what the benchmark needs ------------------------------------------------
missing=()
command -v img2pdf >/dev/null || missing+=(img2pdf)
command -v avifenc >/dev/null || missing+=(libavif-bin)
[ -x "$magick" ] || missing+=(imagemagick)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ! -x "$cli" ] || [ ! -x "$decode_bench" ]; then
  echo "Building quirelle-cli and the PNG decode timer"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target quirelle-cli quirelle_png_decode_bench
fi

# --- the corpus ----------------------------------------------------------------
# Colour noise, slightly blurred, at quality 78: about 0.85 MB a picture, the
# size of a real photo of this pixel count. ImageMagick writes JFIF baseline
# files with 4:2:0 colour, as cameras do.
mkdir -p "$out/jpeg" "$out/png"
stamp="$out/corpus-2-$jpeg_count-$png_count-$size"
if [ ! -e "$stamp" ]; then
  echo "Making the corpus in $out (once)"
  rm -f "$out"/jpeg/* "$out"/png/* "$out"/corpus-*
  seq 1 "$jpeg_count" | xargs -P "$(nproc)" -I{} sh -c \
    'n=$(printf %04d "$1"); "$2" -size "$3" -seed "$1" xc:"rgb(128,100,90)" -type TrueColor +noise Random -blur 0x1.2 -type TrueColor -strip -quality 78 "$4/$n.jpg"' \
    _ {} "$magick" "$size" "$out/jpeg"
  seq 1 "$png_count" | xargs -P "$(nproc)" -I{} sh -c \
    'n=$(printf %02d "$1"); "$2" -size "$3" -seed "$1" plasma:fractal -depth 8 -strip "$4/$n.png"' \
    _ {} "$magick" "$size" "$out/png"
  touch "$stamp"
fi
# The book: 3000 JPEGs of about 500 KB. Sixty distinct pictures, each copied
# fifty times, so that every page is a file of its own.
book_count=3000
book_stamp="$out/book-2-$book_count"
if [ ! -e "$book_stamp" ]; then
  echo "Making the book corpus in $out/book (once)"
  rm -rf "$out/book" "$out/book-src" "$out"/book-*
  mkdir -p "$out/book" "$out/book-src"
  seq 1 60 | xargs -P "$(nproc)" -I{} sh -c \
    'n=$(printf %02d "$1"); "$2" -size 2100x1575 -seed "$1" xc:"rgb(120,110,100)" -type TrueColor +noise Random -blur 0x1.5 -type TrueColor -strip -quality 76 "$3/$n.jpg"' \
    _ {} "$magick" "$out/book-src"
  for ((i = 1; i <= book_count; i++)); do
    cp "$out/book-src/$(printf %02d $(( (i - 1) % 60 + 1 ))).jpg" "$out/book/$(printf %04d "$i").jpg"
  done
  touch "$book_stamp"
fi
# The 200 pictures again, every second one as a camera writes it: Exif first,
# with an orientation, so that it is no JFIF file any more.
mkdir -p "$out/camera"
camera_stamp="$out/camera-1-$jpeg_count"
if [ ! -e "$camera_stamp" ]; then
  rm -f "$out"/camera/* "$out"/camera-*
  for f in "$out"/jpeg/*.jpg; do
    n=${f##*/}
    if (( 10#${n%.jpg} % 2 == 0 )); then
      python3 bench/exif_first.py 6 "$f" "$out/camera/$n"
    else
      cp "$f" "$out/camera/$n"
    fi
  done
  touch "$camera_stamp"
fi
# Sixteen pictures of 100 megapixels, for the conversions' memory budget.
big_stamp="$out/big-1"
if [ ! -e "$big_stamp" ]; then
  echo "Making 16 pictures of 10000x10000 in $out/big (once)"
  rm -rf "$out/big" "$out"/big-*
  mkdir -p "$out/big"
  "$magick" -size 1250x1250 -seed 7 plasma:fractal -resize 10000x10000 -depth 8 -strip "$out/big/01.png"
  for i in $(seq -w 2 16); do cp "$out/big/01.png" "$out/big/$i.png"; done
  touch "$big_stamp"
fi
# The 40 PNGs as AVIF (4:2:0, as cameras and converters write it), and one
# small JPEG for the start-up.
avif_stamp="$out/avif-1-$png_count"
if [ ! -e "$avif_stamp" ]; then
  echo "Making $png_count AVIFs in $out/avif (once)"
  rm -rf "$out/avif" "$out"/avif-*
  mkdir -p "$out/avif"
  for f in "$out"/png/*.png; do
    n=${f##*/}
    avifenc -j all -y 420 --min 20 --max 30 "$f" "$out/avif/${n%.png}.avif" >/dev/null
  done
  touch "$avif_stamp"
fi
[ -e "$out/small.jpg" ] || "$magick" -size 64x48 -seed 3 plasma:fractal -quality 80 "$out/small.jpg"
book_bytes=$(cat "$out"/book/*.jpg | wc -c)
jpeg_bytes=$(cat "$out"/jpeg/*.jpg | wc -c)
png_bytes=$(cat "$out"/png/*.png | wc -c)

# --- timing --------------------------------------------------------------------
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A median peak

# measure NAME COMMAND...: one warm-up run, then $runs timed ones; keeps the
# median wall time (ms) and the highest peak resident memory (KB).
measure() {
  local name=$1
  shift
  "$@" >/dev/null 2>&1 || { echo "$name failed: $*" >&2; "$@" >/dev/null; exit 1; }
  local times=() top=0 i start end rss
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>"$work/err" ||
      { echo "$name failed:" >&2; cat "$work/err" >&2; exit 1; }
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    ((rss > top)) && top=$rss
  done
  median[$name]=$(printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}')
  peak[$name]=$top
  printf '  %-28s %8d ms  %8d KB\n' "$name" "${median[$name]}" "${peak[$name]}"
}

cores=$(nproc)
echo "Runs: $runs, median kept; $cores cores; quirelle-cli: $cli"
echo
echo "$jpeg_count JPEGs of $size, $jpeg_bytes bytes in all"
measure "quirelle-cli (all cores)" "$cli" -q -o "$work/q.pdf" "$out/jpeg"
measure "quirelle-cli (1 thread)" "$cli" -q -j 1 -o "$work/q1.pdf" "$out/jpeg"
measure "img2pdf" img2pdf --pagesize 8.6inx11.3in -o "$work/i.pdf" "$out"/jpeg/*.jpg
measure "cp + cat" bash -c 'rm -rf "$1" && mkdir "$1" && cp "$2"/*.jpg "$1"/ && cat "$1"/*.jpg >"$3"' \
  _ "$work/copies" "$out/jpeg" "$work/joined"
measure "cp + cat + fsync" bash -c 'rm -rf "$1" && mkdir "$1" && cp "$2"/*.jpg "$1"/ && cat "$1"/*.jpg >"$3" && sync "$3"' \
  _ "$work/copies" "$out/jpeg" "$work/joined"

echo
echo "$book_count JPEGs of 2100x1575 (the book), $book_bytes bytes in all"
measure "book: quirelle-cli" "$cli" -q -o "$work/book.pdf" "$out/book"
measure "book: cat" bash -c 'cat "$1"/*.jpg >"$2"' _ "$out/book" "$work/book-cat"
measure "book: cat + fsync" bash -c 'cat "$1"/*.jpg >"$2" && sync "$2"' _ "$out/book" "$work/book-cat"
rm -f "$work/book.pdf" "$work/book-cat"

echo
echo "$jpeg_count JPEGs, every second one Exif first with orientation 6"
measure "camera: quirelle-cli" "$cli" -q -o "$work/c.pdf" "$out/camera"
measure "camera: img2pdf" img2pdf --pagesize 8.6inx11.3in -o "$work/ci.pdf" "$out"/camera/*.jpg
measure "camera: img2pdf + sync" bash -c 'img2pdf --pagesize 8.6inx11.3in -o "$2" "$1"/*.jpg && sync "$2"' \
  _ "$out/camera" "$work/ci.pdf"
measure "camera: cat" bash -c 'cat "$1"/*.jpg >"$2"' _ "$out/camera" "$work/c-cat"
measure "camera: cat + fsync" bash -c 'cat "$1"/*.jpg >"$2" && sync "$2"' _ "$out/camera" "$work/c-cat"

echo
echo "$png_count PNGs of $size, $png_bytes bytes in all"
measure "quirelle-cli (all cores) " "$cli" -q -o "$work/p.pdf" "$out/png"
measure "quirelle-cli (1 thread) " "$cli" -q -j 1 -o "$work/p1.pdf" "$out/png"
measure "convert, per picture" bash -c 'for f in "$1"/*.png; do "$3" "$f" -quality 75 "$2/${f##*/}.jpg" || exit; done' \
  _ "$out/png" "$work" "$magick"
# One convert per picture, as many at once as there are cores.
cat >"$work/convert-one" <<EOF
#!/bin/sh
exec "$magick" "\$1" -quality 75 "$work/\${1##*/}.jpg"
EOF
chmod +x "$work/convert-one"
measure "convert, in parallel" bash -c 'printf "%s\n" "$1"/*.png | xargs -d "\n" -P "$2" -n 1 "$3"' \
  _ "$out/png" "$cores" "$work/convert-one"
# The decoders alone, one picture at a time: the libpng path against Qt's.
read -r png_ours png_qt < <("$decode_bench" 1 "$out"/png/*.png)
printf '  %-28s %8s ms  (Qt reader %s ms)\n' "PNG decode, per picture" "$png_ours" "$png_qt"


# paired NAME_A NAME_B -- COMMAND_A... -- COMMAND_B...: one warm-up run of
# each, then $runs runs of A and B in turn, both pinned to the same cores
# ($pin), so that whatever else the machine does falls on both alike. Keeps
# each side's median (ms), its spread (lowest-highest) and its highest peak
# resident memory (KB).
declare -A spread
pin=$(taskset -pc $$ | awk -F': ' '{print $2}')
paired() {
  local a=$1 b=$2
  shift 3
  local ca=() cb=()
  while [ "$1" != "--" ]; do ca+=("$1"); shift; done
  shift
  cb=("$@")
  local name cmd i start end rss
  for name in "$a" "$b"; do
    [ "$name" = "$a" ] && cmd=("${ca[@]}") || cmd=("${cb[@]}")
    taskset -c "$pin" "${cmd[@]}" >/dev/null 2>&1 || { echo "$name failed: ${cmd[*]}" >&2; exit 1; }
  done
  declare -A times=() top=()
  for ((i = 0; i < ${pair_runs:-$runs}; i++)); do
    for name in "$a" "$b"; do
      [ "$name" = "$a" ] && cmd=("${ca[@]}") || cmd=("${cb[@]}")
      start=$(date +%s%N)
      taskset -c "$pin" /usr/bin/time -v -o "$work/time" "${cmd[@]}" >/dev/null 2>"$work/err" ||
        { echo "$name failed:" >&2; cat "$work/err" >&2; exit 1; }
      end=$(date +%s%N)
      times[$name]+="$(((end - start) / 1000000)) "
      rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
      ((rss > ${top[$name]:-0})) && top[$name]=$rss
    done
  done
  for name in "$a" "$b"; do
    local sorted
    sorted=$(printf '%s\n' ${times[$name]} | sort -n)
    median[$name]=$(echo "$sorted" | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}')
    spread[$name]="$(echo "$sorted" | head -1)-$(echo "$sorted" | tail -1)"
    peak[$name]=${top[$name]}
    printf '  %-34s %8d ms (%s)  %8d KB\n' "$name" "${median[$name]}" "${spread[$name]}" "${peak[$name]}"
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN {print (r <= t) ? "met" : "MISSED"}'; }
line() {  # line TEXT VALUE TARGET
  printf '  %-52s %6s  (target <= %s: %s)\n' "$1" "$2" "$3" "$(verdict "$2" "$3")"
}

q=${median["quirelle-cli (all cores)"]}
q1=${median["quirelle-cli (1 thread)"]}
echo
echo "Ratios"
line "200 JPEGs, quirelle-cli / img2pdf" "$(ratio "$q" "${median[img2pdf]}")" 0.4
line "200 JPEGs, quirelle-cli / (cp + cat)" "$(ratio "$q" "${median["cp + cat"]}")" 1.5
line "200 JPEGs, quirelle-cli / (cp + cat + fsync)" "$(ratio "$q" "${median["cp + cat + fsync"]}")" 1.5
line "200 JPEGs, quirelle-cli 1 thread / img2pdf" "$(ratio "$q1" "${median[img2pdf]}")" 0.4
line "40 PNGs, quirelle-cli all cores / convert" \
  "$(ratio "${median["quirelle-cli (all cores) "]}" "${median["convert, per picture"]}")" 0.35
line "40 PNGs, quirelle-cli 1 thread / convert" \
  "$(ratio "${median["quirelle-cli (1 thread) "]}" "${median["convert, per picture"]}")" 0.35
line "40 PNGs, quirelle-cli all cores / convert in parallel" \
  "$(ratio "${median["quirelle-cli (all cores) "]}" "${median["convert, in parallel"]}")" 0.5
line "PNG decode, libpng path / Qt's reader" "$(ratio "$png_ours" "$png_qt")" 1.0

b=${median["book: quirelle-cli"]}
line "3000 JPEGs, quirelle-cli / (cat + fsync)" "$(ratio "$b" "${median["book: cat + fsync"]}")" 1.1
printf '  %-52s %6s\n' "3000 JPEGs, quirelle-cli / cat" "$(ratio "$b" "${median["book: cat"]}")"
printf '  3000 JPEGs, peak memory %d KB: %s\n' "${peak["book: quirelle-cli"]}" \
  "$( ((${peak["book: quirelle-cli"]} <= 100 * 1024)) && echo "met (target <= 102400 KB)" || echo "MISSED (target <= 102400 KB)")"
c=${median["camera: quirelle-cli"]}
line "200 camera JPEGs, quirelle-cli / (cat + fsync)" "$(ratio "$c" "${median["camera: cat + fsync"]}")" 1.1
line "200 camera JPEGs, quirelle-cli / (img2pdf + sync)" "$(ratio "$c" "${median["camera: img2pdf + sync"]}")" 0.5
printf '  %-52s %6s\n' "200 camera JPEGs, quirelle-cli / cat" "$(ratio "$c" "${median["camera: cat"]}")"
printf '  %-52s %6s\n' "200 camera JPEGs, quirelle-cli / img2pdf" "$(ratio "$c" "${median["camera: img2pdf"]}")"


limit_kb=$((jpeg_bytes / 1024 + 40 * 1024))
echo
echo "Peak memory, 200 JPEGs"
printf '  quirelle-cli %d KB, input + 40 MB = %d KB: %s\n' "${peak["quirelle-cli (all cores)"]}" "$limit_kb" \
  "$( ((${peak["quirelle-cli (all cores)"]} <= limit_kb)) && echo met || echo MISSED)"
printf '  quirelle-cli %d KB, img2pdf %d KB: %s\n' "${peak["quirelle-cli (all cores)"]}" "${peak[img2pdf]}" \
  "$( ((${peak["quirelle-cli (all cores)"]} < ${peak[img2pdf]})) && echo "met (below)" || echo MISSED)"

# --- where it was short: each line beside its peer, paired ---------------------
echo
echo "Paired runs on cores $pin (each side's median, its spread lowest-highest, its peak)"
echo
echo "16 PNGs of 10000x10000, default budget"
pair_runs=${BIG_RUNS:-2} paired "big: quirelle-cli" "big: quirelle-cli -j 1" -- \
  "$cli" -q -o "$work/big.pdf" "$out/big" -- "$cli" -q -j 1 -o "$work/big1.pdf" "$out/big"
cmp -s "$work/big.pdf" "$work/big1.pdf" && echo "  the same bytes on 1 and $cores threads" ||
  echo "  DIFFERENT bytes on 1 and $cores threads"
rm -f "$work/big.pdf" "$work/big1.pdf"
echo
echo "$png_count PNGs to JPEG, every core"
paired "png: quirelle-cli" "png: convert in parallel" -- "$cli" -q -o "$work/p.pdf" "$out/png" -- \
  bash -c 'printf "%s\n" "$1"/*.png | xargs -d "\n" -P "$2" -n 1 "$3"' _ "$out/png" "$cores" "$work/convert-one"
echo
echo "$png_count PNGs --lossless"
paired "lossless: quirelle-cli" "lossless: cat + sync" -- "$cli" -q --lossless -o "$work/l.pdf" "$out/png" -- \
  bash -c 'cat "$1"/*.png >"$2" && sync "$2"' _ "$out/png" "$work/png-cat"
rm -f "$work/png-cat"
echo
echo "$png_count AVIFs, every core"
mkdir -p "$work/avif"
paired "avif: quirelle-cli" "avif: avifdec + img2pdf" -- "$cli" -q -o "$work/a.pdf" "$out/avif" -- \
  bash -c 'printf "%s\n" "$1"/*.avif | xargs -d "\n" -P "$2" -I{} sh -c '\''f={}; avifdec -q 75 "$f" "$0/${f##*/}.jpg" >/dev/null'\'' "$3" &&
           img2pdf --pagesize 8.6inx11.3in -o "$4" "$3"/*.jpg' _ "$out/avif" "$cores" "$work/avif" "$work/ai.pdf"
echo
echo "One small JPEG (start-up)"
pair_runs=${SMALL_RUNS:-40} paired "small: quirelle-cli" "small: cat + sync" -- \
  "$cli" -q -o "$work/s.pdf" "$out/small.jpg" -- bash -c 'cat "$1" >"$2" && sync "$2"' _ "$out/small.jpg" "$work/s-cat"
echo
# The threads a run starts when the process may use only some cores: at
# most one conversion thread a core, beside the writer and the signal
# watcher.
few=$(( cores > 2 ? cores / 2 : 1 ))
taskset -c "0-$((few - 1))" "$cli" -q -o "$work/t.pdf" "$out/png" &
run_pid=$!
most=0 workers=0
while kill -0 "$run_pid" 2>/dev/null; do
  n=$(awk '/^Threads:/ {print $2}' "/proc/$run_pid/status" 2>/dev/null || echo 0)
  ((n > most)) && most=$n
  # The conversions' threads are named so; the others (the page writer,
  # the stop-signal watcher, the output's syncer) mostly wait.
  w=$(cat /proc/"$run_pid"/task/*/comm 2>/dev/null | grep -c '^quirelle-work$' || true)
  ((w > workers)) && workers=$w
  sleep 0.01
done
wait "$run_pid"
echo "Threads under taskset -c 0-$((few - 1)): at most $most at once, $workers of them converting"

echo
echo "Where it was short: ours / the peer (goal), met or not"
line "16 x 100 MP PNG, all cores / -j 1" "$(ratio "${median["big: quirelle-cli"]}" "${median["big: quirelle-cli -j 1"]}")" 0.45
printf '  %-52s %6d MB  (target <= 1536: %s)\n' "16 x 100 MP PNG, peak memory" "$((peak["big: quirelle-cli"] / 1024))" \
  "$( ((peak["big: quirelle-cli"] <= 1536 * 1024)) && echo met || echo MISSED)"
line "40 PNG to JPEG / convert in parallel" "$(ratio "${median["png: quirelle-cli"]}" "${median["png: convert in parallel"]}")" 0.4
line "40 PNG --lossless / (cat + sync)" "$(ratio "${median["lossless: quirelle-cli"]}" "${median["lossless: cat + sync"]}")" 1.3
line "40 AVIF / (avifdec every core + img2pdf)" "$(ratio "${median["avif: quirelle-cli"]}" "${median["avif: avifdec + img2pdf"]}")" 0.8
printf '  %-52s %6d MB  (target <= 300: %s)\n' "40 AVIF, peak memory" "$((peak["avif: quirelle-cli"] / 1024))" \
  "$( ((peak["avif: quirelle-cli"] <= 300 * 1024)) && echo met || echo MISSED)"
line "one small JPEG / (cat + sync)" "$(ratio "${median["small: quirelle-cli"]}" "${median["small: cat + sync"]}")" 2.5
printf '  %-52s %6d     (target <= %d: %s)\n' "converting threads on $few cores" "$workers" "$few" \
  "$( ((workers <= few && workers > 0)) && echo met || echo MISSED)"
