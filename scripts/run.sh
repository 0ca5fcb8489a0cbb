#!/usr/bin/env bash
# Builds Quirelle and starts it in run/, next to a "PdfImages" folder of
# sample pictures, so the list is filled at once.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
quirelle_install_deps

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target quirelle quirelle-cli quirelle-make-samples

mkdir -p run
if [ ! -d run/PdfImages ]; then
  QT_QPA_PLATFORM=offscreen build/bin/quirelle-make-samples run/PdfImages
fi
cd run
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Quirelle on a virtual screen (xvfb-run)." >&2
  exec xvfb-run -a ../build/bin/quirelle "$@"
fi
exec ../build/bin/quirelle "$@"
