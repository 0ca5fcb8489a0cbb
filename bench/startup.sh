#!/usr/bin/env bash
# The start-up row of bench/run.sh on its own, for one build or two: one
# small JPEG through quirelle-cli beside `cat` + sync of the same file, each
# command in turn on the same core (taskset), under /usr/bin/time as in
# run.sh; the median of RUNS after one warm-up round. With BEFORE set to
# another quirelle-cli (a build of an earlier commit, with its lib/ beside
# its bin/), both builds take their turns in the same rounds and their PDFs
# are compared byte for byte. Also counts the libraries a run maps
# (LD_DEBUG=libs). Run by hand.
#
#   bench/startup.sh [RUNS]     default 40
#
# QUIRELLE_CLI names the build to time (default build/bin/quirelle-cli);
# CORE the core every command runs on (default: the last one).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-40}
cli=${QUIRELLE_CLI:-$PWD/build/bin/quirelle-cli}
core=${CORE:-$(($(nproc) - 1))}
out=$PWD/bench/out
[ -x "$cli" ] || { echo "build quirelle-cli first (cmake --build build)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
mkdir -p "$out"
# The same picture as run.sh's.
[ -e "$out/small.jpg" ] || /usr/bin/convert -size 64x48 -seed 3 plasma:fractal -quality 80 "$out/small.jpg"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sides=(after)
declare -A program=([after]=$cli)
if [ -n "${BEFORE:-}" ]; then
  sides=(before after)
  program[before]=$BEFORE
fi

# Tenths of a millisecond, so that the median of a 10 ms run means something.
declare -A times
timed() {
  local name=$1 start end
  shift
  start=$(date +%s%N)
  taskset -c "$core" /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>"$work/err" ||
    { echo "$name failed:" >&2; cat "$work/err" >&2; exit 1; }
  end=$(date +%s%N)
  times[$name]+="$(((end - start) / 100000)) "
}
for ((i = -1; i < runs; i++)); do
  for side in "${sides[@]}"; do
    timed "$side" "${program[$side]}" -q -o "$work/$side.pdf" "$out/small.jpg"
  done
  timed "cat + sync" bash -c 'cat "$1" >"$2" && sync "$2"' _ "$out/small.jpg" "$work/copy"
  ((i >= 0)) || times=()
done

median() { printf '%s\n' $1 | sort -n | awk '{t[NR] = $1} END {printf "%.1f", t[int((NR + 1) / 2)] / 10}'; }
echo "One small JPEG, $runs rounds on core $core (load average $(cut -d' ' -f1-3 /proc/loadavg))"
floor=$(median "${times["cat + sync"]}")
printf '  %-12s %6s ms\n' "cat + sync" "$floor"
for side in "${sides[@]}"; do
  rm -f "$work"/libs.*
  LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/libs" "${program[$side]}" -q -o "$work/traced.pdf" "$out/small.jpg"
  libraries=$(grep -ho 'calling init: .*' "$work"/libs.* | sort -u | wc -l)
  ms=$(median "${times[$side]}")
  printf '  %-12s %6s ms  %4s x cat + sync, %d libraries\n' "$side" "$ms" \
    "$(awk -v a="$ms" -v b="$floor" 'BEGIN {printf "%.2f", a / b}')" "$libraries"
done
if [ -n "${BEFORE:-}" ]; then
  cmp -s "$work/before.pdf" "$work/after.pdf" && echo "  the same bytes from both builds" ||
    echo "  DIFFERENT bytes from the two builds"
fi
