#!/usr/bin/env bash
# Searchable PDFs: quirelle-cli --ocr against img2pdf + ocrmypdf and against
# tesseract alone on every core, on pages of known words at 300 dpi that this
# script makes in bench/out/ocr/. Prints wall time, peak memory and the share
# of the known words each PDF gives back (pdftotext). Run by hand.
#
#   bench/ocr.sh [PAGES...]     page counts, default 12 40
#
# ROUNDS (default 1) runs every command that many times, in turn, and ends
# each page count with the median times and the ratios between them; with
# BEFORE naming another quirelle-cli (a build of an earlier commit, its lib/
# beside its bin/), that build takes its turn in the same rounds, and the
# two PDFs are compared byte for byte, and by their text where they differ.
#
# CORES (default: all this process may use) is how many cores every command
# gets, through taskset: the first ones, or those CPUS lists (e.g. CPUS=8-15
# when others keep the first busy); QUIRELLE_CLI names the binary (default build/bin/quirelle-cli).
set -euo pipefail
cd "$(dirname "$0")/.."

counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(12 40)
cli=${QUIRELLE_CLI:-$PWD/build/bin/quirelle-cli}
cores=${CORES:-$(nproc)}
out=$PWD/bench/out/ocr
mkdir -p "$out"
for tool in img2pdf ocrmypdf tesseract pdftotext /usr/bin/time /usr/bin/convert; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install img2pdf ocrmypdf tesseract-ocr poppler-utils time imagemagick)" >&2; exit 2; }
done
[ -x "$cli" ] || { echo "build quirelle-cli first (cmake --build build)" >&2; exit 2; }
pin="taskset -c ${CPUS:-0-$((cores - 1))}"

# Pages of 45 lines of 9 words drawn from a small vocabulary, each page its
# own random order (fixed seeds: the same pages every run).
make_pages() {
  local n=$1 dir=$out/pages-$1
  [ -f "$dir/done" ] && return
  rm -rf "$dir" && mkdir -p "$dir"
  python3 - "$dir" "$n" <<'EOF'
import random, sys
words = ("the quick brown fox jumps over lazy dog while seven wizards quietly judge boxing "
         "matches near old river banks under bright summer skies and every morning people "
         "gather fresh bread from small bakery shops").split()
folder, count = sys.argv[1], int(sys.argv[2])
for page in range(count):
    rng = random.Random(page)
    lines = [" ".join(rng.choice(words) for _ in range(9)) for _ in range(45)]
    open(f"{folder}/page{page:03d}.txt", "w").write("\n".join(lines) + "\n")
EOF
  for text in "$dir"/page*.txt; do
    /usr/bin/convert -size 2480x3508 xc:white -font DejaVu-Serif -density 300 -units PixelsPerInch \
      -pointsize 11 -fill black -annotate +200+300 "$(cat "$text")" -type Grayscale \
      "${text%.txt}.png"
  done
  cat "$dir"/page*.txt >"$dir/words.txt"
  touch "$dir/done"
}

# recall FILE.pdf WORDS.txt: the share of the known words pdftotext finds.
recall() {
  pdftotext -enc UTF-8 "$1" - | python3 -c '
import sys, collections
got = collections.Counter(sys.stdin.read().split())
want = open(sys.argv[1]).read().split()
found = 0
for w in want:
    if got[w] > 0:
        got[w] -= 1
        found += 1
print(f"{100.0 * found / len(want):.1f}%")' "$2"
}

# timed LABEL COMMAND...: wall seconds and peak resident megabytes; the
# seconds are also added to the list of LABEL's times.
declare -A times
timed() {
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$out/time" "$@" >/dev/null 2>"$out/stderr" || {
    cat "$out/stderr" >&2
    return 1
  }
  read -r seconds kilobytes <"$out/time"
  times[$label]+=" $seconds"
  printf '%-34s %8.1f s %8d MB' "$label" "$seconds" $((kilobytes / 1024))
}

median() {
  printf '%s\n' ${times[$1]} | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

rounds=${ROUNDS:-1}
echo "cores: $cores (${CPUS:-0-$((cores - 1))}); rounds: $rounds; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for n in "${counts[@]}"; do
  make_pages "$n"
  dir=$out/pages-$n
  pages=("$dir"/page*.png)
  times=()
  echo "== $n pages of 2480 x 3508 at 300 dpi"
  for round in $(seq "$rounds"); do
    if [ -n "${BEFORE:-}" ]; then
      timed "before: quirelle-cli --ocr eng" $pin "$BEFORE" -q --ocr eng -j "$cores" \
        -o "$out/before-$n.pdf" "${pages[@]}"
      echo "   words found: $(recall "$out/before-$n.pdf" "$dir/words.txt")"
    fi
    timed "quirelle-cli --ocr eng" $pin "$cli" -q --ocr eng -j "$cores" -o "$out/quirelle-$n.pdf" \
      "${pages[@]}"
    echo "   words found: $(recall "$out/quirelle-$n.pdf" "$dir/words.txt")"
    # ocrmypdf starts its tesseract processes with OMP_THREAD_LIMIT=1 itself.
    timed "img2pdf + ocrmypdf --jobs $cores" $pin sh -c \
      "img2pdf -o '$out/img2pdf-$n.pdf' $(printf "'%s' " "${pages[@]}") && \
       ocrmypdf -q --output-type pdf --jobs $cores '$out/img2pdf-$n.pdf' '$out/ocrmypdf-$n.pdf'"
    echo "   words found: $(recall "$out/ocrmypdf-$n.pdf" "$dir/words.txt")"
    # One tesseract per page, as many at once as there are cores, each on
    # one thread (OpenMP off, as ocrmypdf runs it): the recognition alone.
    timed "tesseract alone, $cores at once" $pin sh -c \
      "printf '%s\n' $(printf "'%s' " "${pages[@]}") | \
       OMP_THREAD_LIMIT=1 xargs -P $cores -I{} tesseract {} {} txt"
    echo "   (load $(cut -d' ' -f1 /proc/loadavg))"
  done
  if [ -n "${BEFORE:-}" ]; then
    if cmp -s "$out/before-$n.pdf" "$out/quirelle-$n.pdf"; then
      echo "before and after: the same bytes"
    elif cmp -s <(pdftotext -enc UTF-8 "$out/before-$n.pdf" -) <(pdftotext -enc UTF-8 "$out/quirelle-$n.pdf" -); then
      echo "before and after: other bytes, the same text in the same order"
    else
      echo "before and after: the text differs"
    fi
  fi
  ours=$(median "quirelle-cli --ocr eng")
  theirs=$(median "img2pdf + ocrmypdf --jobs $cores")
  alone=$(median "tesseract alone, $cores at once")
  echo "medians: quirelle-cli $ours s, ocrmypdf $theirs s, tesseract alone $alone s" \
    "${BEFORE:+(before: $(median "before: quirelle-cli --ocr eng") s)}"
  awk -v q="$ours" -v o="$theirs" -v t="$alone" \
    'BEGIN { printf "ratios: %.2f x ocrmypdf (goal 0.6), %.2f x tesseract alone (goal 1.15)\n", q / o, q / t }'
  echo
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
