#!/usr/bin/env bash
# Builds and runs every test: the normal build, the Debian package made from
# it, the sanitizer build and short bounded fuzz runs. Exits non-zero on any
# failure. The last line says what ran and whether all of it passed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
quirelle_install_deps

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
fuzz_seconds=${QUIRELLE_FUZZ_SECONDS:-20}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

stage=""
trap 'echo "FAILED: $stage (see the output above)" >&2' ERR
begin() {
    stage=$1
    echo "== $stage =="
}
# "N tests" from the ctest log $1, and how many of them skipped themselves.
test_count() {
    local count skipped
    count=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$1" | tail -n1)
    skipped=$(grep -c '\*\*\*Skipped' "$1" || true)
    echo "$count tests$([ "$skipped" -eq 0 ] || echo " ($skipped skipped)")"
}

begin "build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
begin "tests"
ctest --test-dir build --output-on-failure -j "$jobs" | tee "$logs/tests"

begin "package"
./scripts/package.sh build | tee "$logs/package"

begin "sanitizer build (ASan + UBSan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUIRELLE_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
begin "sanitizer tests"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}" \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" | tee "$logs/asan"

begin "fuzz"
./scripts/fuzz.sh "$fuzz_seconds" | tee "$logs/fuzz"

# Each target prints "== NAME: SECONDS s..." once.
targets=$(grep -c '^== fuzz_[a-z0-9_]*: [0-9]* s' "$logs/fuzz" || true)
fuzzed=$(sed -n 's/^== fuzz_[a-z0-9_]*: \([0-9]*\) s.*/\1/p' "$logs/fuzz" | awk '{ s += $1 } END { print s + 0 }')
echo "All passed: build and $(test_count "$logs/tests"), $(tail -n1 "$logs/package"), ASan+UBSan build and $(test_count "$logs/asan"), fuzz $targets targets for $fuzzed s in all."
