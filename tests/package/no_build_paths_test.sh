#!/usr/bin/env bash
# Usage: no_build_paths_test.sh SOURCE_DIR BUILD_DIR PROGRAM...
# No program holds a path of the machine that built it, in 8-bit text or in
# Qt's UTF-16 literals, debug information included: the documents are found
# beside the program, and __FILE__ names files from the source tree's top.
set -uo pipefail
source=$1 build=$2
shift 2
command -v strings >/dev/null || { echo "SKIP: strings is not installed"; exit 77; }
status=0
for program in "$@"; do
    for encoding in s l; do
        found=$(strings -a -e "$encoding" "$program" | grep -F -e "$source" -e "$build" | head -3)
        if [ -n "$found" ]; then
            echo "FAIL: $(basename "$program") holds a build path: $found"
            status=1
        fi
    done
done
exit $status
