#!/usr/bin/env bash
# Usage: completion_test.sh COMPLETION_FILE QUIRELLE_CLI PICTURE
# Runs the completion function on typed command lines in a folder of
# pictures, PDFs and other files, and compares what it offers: once with the
# real program's help, once with a help in the other layout the completion
# reads (value names in capitals and "a|b" lists, descriptions on the next
# line).
set -uo pipefail
completion=$1
cli=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
picture=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir album
touch old.pdf Report.PDF one.jpg TWO.JPEG three.png four.tiff five.webp notes.txt
cat >"$work/gnu-layout-cli" <<'HELP'
#!/bin/sh
cat <<'TEXT'
Usage: quirelle-cli [OPTION]... -o OUTPUT.pdf PICTURE|FOLDER...

Options:
  -o, --output FILE
        Write the PDF to FILE.
      --page-size NAME|WxH[unit]
        Paper: classic, a4, letter, or a size such as 210x297mm.
      --orientation portrait|landscape|auto
        Page orientation.
  -l, --landscape
        Landscape pages.
      --date now|YYYY-MM-DD[THH:MM[:SS]]
        The creation date.
      --title TEXT
        The title.
  -j, --threads N
        Convert pictures on N threads.
  -h, --help
        Show this help.

Exit status:
  0    the PDF was written
TEXT
HELP
chmod +x "$work/gnu-layout-cli"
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

pdfs="Report.PDF album old.pdf"
pictures="TWO.JPEG album five.webp four.tiff one.jpg three.png"
threads=$(seq 0 "$(nproc)" | sort | xargs)
for program in "$cli" "$work/gnu-layout-cli"; do
    check "--landscape" "$program" --la
    check "$pdfs" "$program" -o ""
    check "$pdfs" "$program" --output = ""
    check "old.pdf" "$program" --output = o
    check "$pictures" "$program" -o x.pdf ""
    check "$pictures" "$program" -l ""
    check "five.webp four.tiff" "$program" -o x.pdf f
    check "album" "$program" -l a
    check "$threads" "$program" -j ""
done
# An option shortened as the program takes it completes its value too.
check "$pdfs" "$cli" --out ""
check "auto landscape portrait" "$cli" --orien ""
check "$(ls -A | sort | xargs)" "$cli" --files-from ""
check "notes.txt" "$cli" --files n
# Several options start so: no value is guessed, the word is a picture.
check "$pictures" "$cli" --l ""
gnu="$work/gnu-layout-cli"
check "--date --help --landscape --orientation --output --page-size --threads --title" "$gnu" --
check "auto landscape portrait" "$gnu" --orientation ""
check "landscape" "$gnu" --orientation = la
check "now" "$gnu" --date ""
check "" "$gnu" --title ""
check "a3 a4 a5" "$gnu" --page-size a

# Every extension of the table of formats, as the real help lists them,
# completes in any case; what the program cannot read does not.
extensions=$("$cli" --help | sed -n '/^Pictures a folder is searched for/,/^$/p' | tail -n +3 |
    awk '{ for (i = 2; i <= NF; i++) if ($i ~ /^[a-z0-9]*[a-z][a-z0-9]*$/) print $i }')
[ "$(wc -w <<<"$extensions")" -ge 20 ] || { echo "FAIL: the help lists few extensions: $extensions"; status=1; }
mkdir "$work/table"
cd "$work/table" || exit 1
expected=""
for extension in $extensions; do
    touch "lower.$extension" "UPPER.${extension^^}"
    expected+=" lower.$extension UPPER.${extension^^}"
done
touch vector.emf vector.wmf notes.txt
check "$(printf '%s\n' $expected | sort | xargs)" "$cli" -o x.pdf ""
cd "$work" || exit 1

# Every option the real help shows, short and long, is offered after a dash.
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

# The paper names offered are the ones the program takes.
if grep -q -- '--page-size' <<<"$("$cli" --help)"; then
    COMP_WORDS=("$cli" --page-size "")
    COMP_CWORD=2
    _quirelle_cli
    for paper in "${COMPREPLY[@]}"; do
        if ! "$cli" -q --page-size "$paper" -o "$work/paper.pdf" "$picture" >/dev/null 2>&1; then
            echo "FAIL: quirelle-cli refuses the offered --page-size $paper"
            status=1
        fi
    done
fi
exit $status
