#!/usr/bin/env bash
# Usage: man_pages_test.sh QUIRELLE_CLI PAGE...
# Each page formats without a warning from man/groff, and the page of
# quirelle-cli names every long option its --help shows (it is written from
# that help at build time; a stale page would miss new ones).
set -uo pipefail
cli=$1
shift
status=0
for page in "$@"; do
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "FAIL: $page: $warnings"
        status=1
    fi
    [ "$(basename "$page")" = quirelle-cli.1 ] || continue
    text=$(MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null)
    for option in $("$cli" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
        if ! grep -qF -- "$option" <<<"$text"; then
            echo "FAIL: $page does not mention $option"
            status=1
        fi
    done
done
exit $status
