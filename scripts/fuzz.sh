#!/usr/bin/env bash
# Short bounded libFuzzer runs of the JPEG probe, the frame reader, the
# PDF builder fed by the probe (seeded with the probe tests' headers), the
# text layer, the picture converter (seeded with the converter tests' pictures) and each
# picture decoder (side by side, seeded with small pictures of its kind).
# Usage: fuzz.sh [SECONDS] (per target, default 20; the decoders get three
# quarters of it). Exits non-zero when a target finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
decode_seconds=$(( (seconds * 3 + 3) / 4 ))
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

# Starting inputs for the picture decoders: the tests' fixtures and small
# pictures of each kind made with the format tools.
decode_seeds() {
  local dir="$build/seeds-decode" magick=/usr/bin/convert src
  rm -rf "$dir"
  mkdir -p "$dir"/{png,heif,jxl,bmp,tiff,gif,jpeg2000}
  src="$dir/source.png"
  "$magick" -size 12x8 gradient:red-blue "$src"
  cp tests/data/decode/*.png "$src" "$dir/png/"
  "$magick" -size 9x5 gradient:white-black -depth 16 "$dir/png/grey16.png"
  "$magick" -size 9x5 plasma: -interlace PNG -colors 7 "$dir/png/palette-interlaced.png"
  "$magick" -size 9x5 xc:"rgba(10,200,30,0.5)" "$dir/png/alpha.png"
  heif-enc -q 50 "$src" -o "$dir/heif/small.heic" >/dev/null
  avifenc -s 10 --irot 1 --imir 0 "$src" "$dir/heif/turned.avif" >/dev/null
  cjxl -d 0 "$src" "$dir/jxl/lossless.jxl" >/dev/null 2>&1
  cjxl -d 2 "$src" "$dir/jxl/lossy.jxl" >/dev/null 2>&1
  cp tests/data/decode/*.bmp "$dir/bmp/"
  cp tests/data/decode/*.tif "$dir/tiff/"
  "$magick" -size 9x5 gradient:white-black xc:red -compress lzw -orient RightTop "$dir/tiff/grey-lzw.tif"
  "$magick" -size 9x5 plasma: -colors 5 -compress zip "$dir/tiff/palette.tif"
  "$magick" -size 64x20 xc:white -fill black -draw "rectangle 5,5 30,12" -monochrome \
    -compress Group4 "$dir/tiff/group4.tif"
  "$magick" -size 9x5 plasma: -depth 8 "$dir/jpeg2000/source.ppm"
  opj_compress -i "$dir/jpeg2000/source.ppm" -o "$dir/jpeg2000/rgb.jp2" -n 2 >/dev/null
  opj_compress -i "$dir/jpeg2000/source.ppm" -o "$dir/jpeg2000/tiled.j2k" -n 2 -t 4,4 -r 20,1 \
    >/dev/null
  "$magick" -size 9x5 gradient:white-black -depth 8 "$dir/jpeg2000/grey.pgm"
  opj_compress -i "$dir/jpeg2000/grey.pgm" -o "$dir/jpeg2000/grey.jp2" -n 2 >/dev/null
  "$magick" -size 9x5 xc:"rgba(10,200,30,0.5)" "$dir/jpeg2000/alpha.png"
  opj_compress -i "$dir/jpeg2000/alpha.png" -o "$dir/jpeg2000/alpha.jp2" -n 2 >/dev/null
  rm "$dir/jpeg2000/"*.p?m "$dir/jpeg2000/alpha.png"
  "$magick" -size 9x5 plasma: -interlace GIF "$dir/gif/interlaced.gif"
  "$magick" -size 4x3 xc:red -page 9x5+2+1 "$dir/gif/part.gif"
  "$magick" -size 9x5 xc:red -set dispose background \( -size 3x2 xc:blue -set page +1+1 \) \
    \( -size 3x2 xc:lime -set page +5+2 -set dispose previous \) -transparent lime \
    "$dir/gif/animated.gif"
}
decode_seeds

# run TARGET SEEDS SECONDS [RSS_MB]: one bounded run; the corpus grows across
# runs, the starting inputs are read but never written.
run() {
  local target=$1 start=$2 time=$3 rss=${4:-2048} corpus="$build/corpus/$1"
  mkdir -p "$corpus"
  if ! "$build/bin/$target" -max_total_time="$time" -timeout=10 -rss_limit_mb="$rss" \
      -artifact_prefix="$build/crash-$target-" -print_final_stats=1 "$corpus" "$start" \
      2>"$build/$target.log"; then
    tail -n 60 "$build/$target.log" >&2
    echo "$target failed; the input that broke it is in $build/crash-$target-*" >&2
    return 1
  fi
  echo "== $target: ${time} s: $(grep -E '^stat::number_of_executed_units' "$build/$target.log" || true)"
}

# Leaks inside the system's codec libraries are not ours to mend.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

status=0
# The decoders run side by side (one core each), so that they add only one
# run's time to the stage.
decode_pids=()
for kind in png heif jxl bmp tiff gif jpeg2000; do
  run "fuzz_decode_$kind" "$build/seeds-decode/$kind" "$decode_seconds" &
  decode_pids+=($!)
done
for pid in "${decode_pids[@]}"; do
  wait "$pid" || status=1
done

for target in fuzz_jpeg_probe fuzz_jpeg_frame fuzz_probe_builder fuzz_add_jpeg_file \
  fuzz_name_order fuzz_console_line; do
  run "$target" "$seeds" "$seconds" || status=1
done
run fuzz_converter "$converter_seeds" "$seconds" || status=1
# The TIFF directory reader from the TIFF decoder's seeds (a Group 4 page
# among them); the Group 4 coder, checked by libtiff's decoder, from any bytes.
run fuzz_tiff_strip "$build/seeds-decode/tiff" "$seconds" || status=1
run fuzz_g4_coder "$seeds" "$seconds" || status=1
# The JPEG 2000 box reader from the JPEG 2000 decoder's seeds.
run fuzz_jpeg2000_file "$build/seeds-decode/jpeg2000" "$decode_seconds" || status=1
# The text layer starts from a few words of every kind: plain, on a slope,
# with control characters and bytes that are not UTF-8.
text_seeds="$build/seeds-text"
rm -rf "$text_seeds"
mkdir -p "$text_seeds"
printf '\x05\x20\x10\x40\x00\x30\x00\x02\x03\x02\x00\x0a\x00\x05\x00\x08\x00\x01\x00\x04\x00\x05Hello\x0c\x00\x05\x00\x10\x00\x05\x00\x04\x00\x06W\xc3\xb6rld' \
  >"$text_seeds/words"
printf '\x0b\x08\x08\x30\x00\x30\x00\x01\x01\x02\x00\x01\x00\xff\x00\x00\x00\x00\x00\x00\xf0\x7f\x00\x03\x00\x04\x00\x04a\x01\xed\xa0' \
  >"$text_seeds/odd"
run fuzz_text_layer "$text_seeds" "$seconds" || status=1
# The CLI's parser starts from command lines of its tests, one argument per
# zero-terminated string.
cli_seeds="$build/seeds-cli"
rm -rf "$cli_seeds"
mkdir -p "$cli_seeds"
printf '%s\0' -o out.pdf a.png >"$cli_seeds/plain"
printf '%s\0' --page-size=a4 --orientation auto --fit fit --margin 10mm -qo - a.png \
  >"$cli_seeds/layout"
printf '%s\0' --lossless --quality 90 --all-frames --memory 64 -j 3 --date 2024-02-29T13:14:15 \
  --title T -o out.pdf -- -b.png >"$cli_seeds/options"
printf '%s\0' --page-size 0x10 --fit squash -o >"$cli_seeds/bad"
run fuzz_cli_arguments "$cli_seeds" "$seconds" || status=1
exit "$status"
