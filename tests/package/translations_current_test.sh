#!/usr/bin/env bash
# Usage: translations_current_test.sh LUPDATE SOURCE_DIR TS_FILES ARGUMENTS...
# Runs lupdate with ARGUMENTS (its options and the folders it reads, as the
# update_translations target has them) into a copy of each of TS_FILES (a
# list separated by '|'), and fails naming every text of the sources that
# a translation lacks: a text added or changed since the .ts was brought up
# to date.
set -uo pipefail
lupdate=$1
source_dir=$2
IFS='|' read -ra ts_files <<<"$3"
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
cd "$source_dir" || exit 1
for ts in "${ts_files[@]}"; do
    copy="$work/$(basename "$ts")"
    cp "$ts" "$copy"
    if ! "$lupdate" "$@" -ts "$copy"; then
        echo "FAIL: lupdate failed on $ts"
        status=1
        continue
    fi
    # A message whose translation is unfinished: print its source.
    missing=$(awk '/<source>/ { source = $0 } /type="unfinished"/ { print source }' "$copy")
    if [ -n "$missing" ]; then
        echo "FAIL: $(basename "$ts") lacks these texts (run the update_translations target, then translate them):"
        printf '%s\n' "$missing" | sed 's/^ *//'
        status=1
    fi
done
exit $status
