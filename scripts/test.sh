#!/usr/bin/env bash
# Builds and runs every test: the normal build, the sanitizer build and
# short bounded fuzz runs. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
quirelle_install_deps

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== build =="
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
echo "== tests =="
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build (ASan + UBSan) =="
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUIRELLE_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
echo "== sanitizer tests =="
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}" \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzz =="
./scripts/fuzz.sh "${QUIRELLE_FUZZ_SECONDS:-20}"
