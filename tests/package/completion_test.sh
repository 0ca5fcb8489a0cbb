#!/usr/bin/env bash
# Usage: completion_test.sh COMPLETION_FILE QUIRELLE_CLI
# Runs the completion function on typed command lines in a folder of
# pictures, PDFs and other files, and compares what it offers.
set -uo pipefail
completion=$1
cli=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir album
touch old.pdf Report.PDF one.jpg TWO.JPEG three.png four.tiff five.webp notes.txt
# shellcheck source=/dev/null
source "$completion"

status=0
check() {  # expected offers (sorted, space-separated), then the words typed
    local expected=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _quirelle_cli
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
    if [ "$got" != "$expected" ]; then
        echo "FAIL: [${COMP_WORDS[*]}]: expected '$expected', got '$got'"
        status=1
    fi
}

cores=$(nproc)
check "--landscape" "$cli" --la
check "Report.PDF album old.pdf" "$cli" -o ""
check "Report.PDF album old.pdf" "$cli" --output = ""
check "old.pdf" "$cli" --output = o
check "TWO.JPEG album five.webp four.tiff one.jpg three.png" "$cli" -o x.pdf ""
check "TWO.JPEG album five.webp four.tiff one.jpg three.png" "$cli" -l -q ""
check "five.webp four.tiff" "$cli" -o x.pdf f
check "$(seq 0 "$cores" | sort | xargs)" "$cli" -j ""
# Every option the help shows, short and long, is offered after a dash.
COMP_WORDS=("$cli" -)
COMP_CWORD=1
_quirelle_cli
offers=" ${COMPREPLY[*]} "
options=$("$cli" --help | awk '/^ +-/ { for (i = 1; i <= NF && $i ~ /^-/; i++) print $i }' | tr -d ,)
[ -n "$options" ] || { echo "FAIL: no options in quirelle-cli --help"; status=1; }
for option in $options; do
    if [[ $offers != *" $option "* ]]; then
        echo "FAIL: $option is not offered after '-': $offers"
        status=1
    fi
done
exit $status
