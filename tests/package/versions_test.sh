#!/usr/bin/env bash
# Usage: versions_test.sh VERSION QUIRELLE QUIRELLE_CLI METAINFO CHANGELOG
# Both programs print the project version, without a display; the newest
# AppStream release and the package changelog are that version too.
set -uo pipefail
version=$1 app=$2 cli=$3 metainfo=$4 changelog=$5
status=0
expect() {  # what, expected, actual
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: expected '$2', got '$3'"
        status=1
    fi
}
expect "quirelle --version" "quirelle $version" "$("$app" --version 2>&1)"
expect "quirelle-cli --version" "quirelle-cli $version" "$("$cli" --version 2>&1)"
expect "newest AppStream release" "$version" \
    "$(grep -m1 -oP '<release version="\K[^"]+' "$metainfo")"
expect "changelog" "$version" "$(head -n1 "$changelog" | grep -oP '^quirelle \(\K[^)]+')"

help=$("$app" --help 2>&1)
expect "quirelle --help exit status" 0 $?
if ! grep -qF '[PICTURE|FOLDER...]' <<<"$help"; then
    echo "FAIL: quirelle --help does not show its arguments: $help"
    status=1
fi
# A wrong option is refused with a reason, without a display, and with one
# once Qt has taken its own options.
for platform in "" offscreen; do
    error=$(QT_QPA_PLATFORM=$platform "$app" ${platform:+-platform "$platform"} --no-such-option 2>&1)
    expect "quirelle${platform:+ on $platform} with a wrong option: exit status" 2 $?
    if ! grep -qF "no-such-option" <<<"$error"; then
        echo "FAIL: the refusal${platform:+ on $platform} does not name the option: $error"
        status=1
    fi
done
exit $status
