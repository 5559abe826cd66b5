#!/usr/bin/env bash
# Runs a Windows program under wine as the tests want it:  wine_run.sh WINE PROGRAM [ARG...]
# Wine hands a program no variable named QT_*, only WINEQT_*, and drops the prefix: every QT_*
# variable is passed on that way. QTest writes to the debugger's output on Windows unless told
# otherwise, and the offscreen platform finds fonts only in the folder it is given.
set -euo pipefail
wine=$1
shift
while IFS= read -r name; do
    case $name in
        QT_*) export "WINE$name=${!name}" ;;
    esac
done < <(compgen -e)
export WINEQT_FORCE_STDERR_LOGGING=1
if [ -z "${WINEQT_QPA_FONTDIR:-}" ]; then
    for folder in /usr/share/fonts/truetype/dejavu /usr/share/fonts/dejavu; do
        if [ -d "$folder" ]; then
            export WINEQT_QPA_FONTDIR="Z:$folder"
            break
        fi
    done
fi

# ctest lists each program's tests once, when it starts, and one listing that fails stops the
# whole suite before any test has run. Wine has been seen, once in many runs, to end a listing at
# once with status 1 and no output at all. A listing is not a test, so it is tried up to three
# times, and each failed try is reported on standard error; the tests themselves run only once.
listing=false
for arg in "$@"; do
    [ "$arg" = --gtest_list_tests ] && listing=true
done
if ! $listing; then
    exec "$wine" "$@"
fi
listed="$(mktemp)"
trap 'rm -f "$listed"' EXIT
for try in 1 2 3; do
    status=0
    "$wine" "$@" >"$listed" || status=$?
    [ "$status" -eq 0 ] && break
    echo "wine_run.sh: listing the tests of $1 ended with status $status (try $try of 3)" >&2
    [ "$try" -lt 3 ] && sleep 2
done
cat "$listed"
exit "$status"
