#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# Quick when everything is there: apt-get runs only for what is missing.
set -euo pipefail

QUIRELLE_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev
  qt6-base-dev qt6-image-formats-plugins qt6-svg-dev librsvg2-bin
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libturbojpeg0-dev libjpeg62-turbo-dev
  libpng-dev libdeflate-dev libisal-dev libheif-dev libdav1d-dev libjxl-dev libtiff-dev libgif-dev zlib1g-dev libopenjp2-7-dev
  libexiv2-dev
  libheif-examples libavif-bin libjxl-tools libopenjp2-tools imagemagick mupdf-tools
  qpdf poppler-utils ghostscript
  libtesseract-dev tesseract-ocr-eng tesseract-ocr-osd tesseract-ocr-deu fonts-dejavu-core
  clang libclang-rt-14-dev
  locales
  xvfb xauth x11-utils openbox
  help2man man-db
  dpkg-dev file lintian desktop-file-utils appstream devscripts
)

quirelle_missing_packages() {
  local pkg
  for pkg in "${QUIRELLE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$pkg"
    fi
  done
}

quirelle_install_deps() {
  local missing
  missing=$(quirelle_missing_packages)
  if [ -n "$missing" ]; then
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    echo "Installing: $(echo $missing)"
    $sudo apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
  fi
  # A locale with a decimal comma, for the locale-independence tests and
  # the German translation's.
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "note: de_DE.UTF-8 could not be generated"
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  quirelle_install_deps
fi
