#!/usr/bin/env bash
# Times quirelle-cli against avifdec on every core + img2pdf on the 40 AVIFs
# of bench/run.sh (made here when missing), each pair run in turn on the
# same cores, and checks that the pages show what avifdec decodes. Run by
# hand; the figures are in bench/avif-results.md.
#
#   bench/avif.sh [RUNS]     paired runs, default 9; the median counts
#
# QUIRELLE_CLI names the binary (default build/bin/quirelle-cli);
# QUIRELLE_BENCH_CORES the cores both sides run on (default 0-7).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-9}
out=$PWD/bench/out
cli=${QUIRELLE_CLI:-$PWD/build/bin/quirelle-cli}
cores=${QUIRELLE_BENCH_CORES:-0-7}
magick=/usr/bin/convert
for tool in avifenc avifdec img2pdf pdfimages compare /usr/bin/time "$magick"; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

# The corpus of bench/run.sh: its 40 PNGs as 8-bit 4:2:0 AVIF.
if [ ! -e "$out/avif-1-40" ]; then
  echo "Making 40 AVIFs in $out/avif (once)"
  mkdir -p "$out/png" "$out/avif"
  seq 1 40 | xargs -P "$(nproc)" -I{} sh -c \
    'n=$(printf %02d "$1"); [ -e "$3/$n.png" ] || "$2" -size 2400x1800 -seed "$1" plasma:fractal -depth 8 -strip "$3/$n.png"' \
    _ {} "$magick" "$out/png"
  for f in "$out"/png/*.png; do
    n=${f##*/}
    avifenc -j all -y 420 --min 20 --max 30 "$f" "$out/avif/${n%.png}.avif" >/dev/null
  done
  touch "$out/avif-1-40"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count=$(taskset -c "$cores" nproc)
ours=("$cli" -q -o "$work/q.pdf" "$out/avif")
theirs=(bash -c 'printf "%s\n" "$1"/*.avif | xargs -d "\n" -P "$2" -I{} sh -c '\''f={}; avifdec -q 75 "$f" "$0/${f##*/}.jpg" >/dev/null'\'' "$3" &&
           img2pdf --pagesize 8.6inx11.3in -o "$4" "$3"/*.jpg' _ "$out/avif" "$count" "$work" "$work/i.pdf")

echo "Cores $cores ($count), $runs paired runs; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
taskset -c "$cores" "${ours[@]}"
taskset -c "$cores" "${theirs[@]}"
declare -A times=() top=()
for ((i = 0; i < runs; i++)); do
  for side in ours theirs; do
    declare -n cmd=$side
    start=$(date +%s%N)
    taskset -c "$cores" /usr/bin/time -v -o "$work/time" "${cmd[@]}" >/dev/null 2>&1
    end=$(date +%s%N)
    times[$side]+="$(((end - start) / 1000000)) "
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    ((rss > ${top[$side]:-0})) && top[$side]=$rss
  done
done
declare -A median=()
for side in ours theirs; do
  sorted=$(printf '%s\n' ${times[$side]} | sort -n)
  median[$side]=$(echo "$sorted" | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}')
  printf '  %-26s %6d ms (%s-%s)  peak %4d MB\n' \
    "$([ $side = ours ] && echo quirelle-cli || echo "avifdec + img2pdf")" "${median[$side]}" \
    "$(echo "$sorted" | head -1)" "$(echo "$sorted" | tail -1)" "$((top[$side] / 1024))"
done
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v a="${median[ours]}" -v b="${median[theirs]}" 'BEGIN {printf "  ratio %.2f (target <= 0.8)\n", a / b}'
printf '  PDF sizes: quirelle-cli %d bytes, img2pdf %d bytes\n' "$(stat -c %s "$work/q.pdf")" \
  "$(stat -c %s "$work/i.pdf")"

# Each page's picture as stored, and avifdec's own JPEG, beside avifdec's
# decoding of the AVIF: the mean absolute difference of the channels, on
# 0..255 (ImageMagick's MAE).
pdfimages -png "$work/q.pdf" "$work/page"
mae() { compare -metric MAE "$1" "$2" null: 2>&1 | awk '{print $1 * 255 / 65535}'; }
n=0
for f in "$out"/avif/*.avif; do
  avifdec -d 8 "$f" "$work/ref.png" >/dev/null
  echo "$(mae "$(printf '%s/page-%03d.png' "$work" "$n")" "$work/ref.png") $(mae "$work/${f##*/}.jpg" "$work/ref.png")"
  n=$((n + 1))
done | awk '{q += $1; p += $2; if ($1 > w) w = $1} END {
  printf "  against avifdec: pages %.2f of 255 (worst %.2f), avifdec -q 75 JPEGs %.2f\n", q / NR, w, p / NR}'
