#!/usr/bin/env bash
# Short bounded libFuzzer runs of the JPEG probe, the frame reader, the
# PDF builder fed by the probe (seeded with the probe tests' headers) and
# the picture converter (seeded with the converter tests' pictures).
# Usage: fuzz.sh [SECONDS] (per target, default 20, so that the targets
# together take a minute or two). Exits non-zero when a target
# finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIRELLE_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

seeds="$build/seeds"
rm -rf "$seeds"
"$build/bin/fuzz_seed_corpus" "$seeds"
# The converter starts from pictures of every format rather than JPEG headers.
converter_seeds="$build/seeds-converter"
rm -rf "$converter_seeds"
QT_QPA_PLATFORM=offscreen "$build/bin/fuzz_converter_seeds" "$converter_seeds"

status=0
for target in fuzz_jpeg_probe fuzz_jpeg_frame fuzz_probe_builder fuzz_add_jpeg_file \
  fuzz_name_order fuzz_one_line fuzz_converter; do
  corpus="$build/corpus/$target"
  start="$seeds"
  [ "$target" = fuzz_converter ] && start="$converter_seeds"
  mkdir -p "$corpus"
  echo "== $target: ${seconds} s =="
  # The corpus grows across runs; the starting inputs are read but never written.
  if ! "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/crash-$target-" -print_final_stats=1 "$corpus" "$start" \
      2>"$build/$target.log"; then
    tail -n 60 "$build/$target.log" >&2
    echo "$target failed; the input that broke it is in $build/crash-$target-*" >&2
    status=1
  else
    grep -E '^(stat::number_of_executed_units|Done)' "$build/$target.log" || true
  fi
done
exit "$status"
