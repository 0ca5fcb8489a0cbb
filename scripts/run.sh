#!/usr/bin/env bash
# Builds Quirelle and starts it in run/, next to a "PdfImages" folder of
# sample pictures, so the list is filled at once. Without a display it makes
# the sample PDF with quirelle-cli instead and says how to start the dialog.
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

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  pdf="$PWD/run/samples.pdf"
  # Exit code 1 means some pictures were left out; each one is named above.
  status=0
  build/bin/quirelle-cli -q -o "$pdf" run/PdfImages || status=$?
  if [ "$status" -ge 2 ]; then
    echo "quirelle-cli could not make $pdf" >&2
    exit "$status"
  fi
  pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
  echo "No display: made the sample PDF with quirelle-cli instead of opening the dialog."
  echo "  $pdf: $pages pages, from the pictures in $PWD/run/PdfImages"
  echo "To start the dialog with these pictures, run this on a desktop:"
  echo "  ./scripts/run.sh      (or: cd run && ../build/bin/quirelle)"
  exit 0
fi
cd run
exec ../build/bin/quirelle "$@"
