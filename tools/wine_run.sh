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
exec "$wine" "$@"
