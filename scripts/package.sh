#!/usr/bin/env bash
# Makes the Debian package from a build folder (default: build, already
# built) and checks it: lintian finds no error, every file is in its place,
# the programs are hardened (hardening-check), and they run from a
# throw-away root with the system's libraries.
# Ends with one line that says what it made and what lintian said.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
out="$build/package"
deb="$out/quirelle_${version}_${arch}.deb"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$out"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$build/cpack.log" 2>&1; then
    cat "$build/cpack.log" >&2
    fail "cpack could not make the package"
fi
[ -f "$deb" ] || fail "cpack made no $deb"

lintian_args=()
[ "$(id -u)" -eq 0 ] && lintian_args+=(--allow-root)
lintian_report=$(lintian "${lintian_args[@]}" "$deb" 2>&1) || true
errors=$(grep -c '^E:' <<<"$lintian_report" || true)
warnings=$(grep -c '^W:' <<<"$lintian_report" || true)
if [ -n "$lintian_report" ]; then
    echo "$lintian_report"
fi
[ "$errors" -eq 0 ] || fail "lintian found $errors errors in $deb"

fields=$(dpkg-deb -f "$deb" Depends Recommends Suggests Section)
for needed in 'Section: graphics' libqt6widgets6 libturbojpeg0 libc6 qt6-image-formats-plugins \
    libtesseract5 'Recommends: xdg-utils, tesseract-ocr-eng, tesseract-ocr-osd, qt6-translations-l10n' \
    'Suggests: pdf-viewer'; do
    grep -qF "$needed" <<<"$fields" || fail "the control fields lack '$needed': $fields"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
id=io.github.quirelle.Quirelle
expected=(
    usr/bin/quirelle usr/bin/quirelle-cli
    usr/lib/quirelle/converter/quirelle-converter.so
    usr/lib/quirelle/decoders/quirelle-heif.so usr/lib/quirelle/decoders/quirelle-jxl.so
    usr/lib/quirelle/ocr/quirelle-tesseract.so
    "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$id.svg"
    usr/share/man/man1/quirelle.1.gz usr/share/man/man1/quirelle-cli.1.gz
    usr/share/bash-completion/completions/quirelle-cli
    usr/share/doc/quirelle/copyright usr/share/doc/quirelle/changelog.gz
    usr/share/doc/quirelle/README.md usr/share/doc/quirelle/how-pdf-is-made.html
    usr/share/quirelle/translations/quirelle_de.qm
)
for size in 16 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
    [ -s "$root/$file" ] || fail "$deb does not install /$file"
done

desktop-file-validate "$root/usr/share/applications/$id.desktop" ||
    fail "desktop-file-validate refused the installed desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "appstreamcli refused the installed metainfo file"
for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings_of_page=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings_of_page" ] || fail "$(basename "$page"): $warnings_of_page"
done

# Both programs built hardened (see cmake/hardening.cmake); hardening-check
# fails on any gap. Control-flow protection shows in a program only when
# every object linked into it has it, and the C library's own start files
# lack it on some systems (Debian 12): there the check is that each of our
# objects has it, and hardening-check checks the rest.
cf_options=()
if [ "$(uname -m)" = x86_64 ] && ! readelf -n "$(gcc -print-file-name=Scrt1.o)" |
    grep -q 'x86 feature: IBT, SHSTK'; then
    cf_options=(--nocfprotection)
    while IFS= read -r object; do
        readelf -n "$object" | grep -q 'x86 feature: IBT, SHSTK' ||
            fail "$object was built without control-flow protection (-fcf-protection)"
    done < <(find "$build"/{pdf,job,platform,cli,ui,res} -name '*.o')
fi
for program in quirelle quirelle-cli; do
    report=$(hardening-check "${cf_options[@]}" "$root/usr/bin/$program") ||
        fail "hardening-check found a gap in $program:"$'\n'"$report"
done
# The modules too. Fortify shows only where a checked call's size is known
# when compiling, and theirs copy buffers of sizes known at run time alone
# (memcpy): hardening-check cannot tell, so it is not asked.
for module in "$root"/usr/lib/quirelle/{converter,decoders,ocr}/*.so; do
    [ -e "$module" ] || continue
    report=$(hardening-check --nofortify "${cf_options[@]}" "$module") ||
        fail "hardening-check found a gap in $(basename "$module"):"$'\n'"$report"
done

# The installed programs, with the system's libraries only and no display.
run() { env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
[ "$(run "$root/usr/bin/quirelle-cli" --version)" = "quirelle-cli $version" ] ||
    fail "the installed quirelle-cli --version does not print $version"
[ "$(run "$root/usr/bin/quirelle" --version)" = "quirelle $version" ] ||
    fail "the installed quirelle --version does not print $version"
picture="$root/usr/share/icons/hicolor/256x256/apps/$id.png"
run "$root/usr/bin/quirelle-cli" -q -o "$root/one-page.pdf" "$picture" ||
    fail "the installed quirelle-cli could not make a PDF of $picture"
pages=$(pdfinfo "$root/one-page.pdf" | sed -n 's/^Pages: *//p')
[ "$pages" = 1 ] || fail "the installed quirelle-cli made $pages pages of one picture"
# The OCR module is found beside the installed program (its languages come
# from the system's tesseract-ocr-* packages).
run "$root/usr/bin/quirelle-cli" -q --ocr eng -o "$root/ocr-page.pdf" "$picture" ||
    fail "the installed quirelle-cli could not make a PDF of $picture with --ocr eng"

echo "package $(basename "$deb") (lintian: $errors errors, $warnings warnings; hardened; the installed programs ran)"
