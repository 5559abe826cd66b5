#!/usr/bin/env bash
# quob-gui.exe starts under wine from its build folder (Qt's DLLs and plugins beside it), shows
# its window and saves its pixels: the window's size in the PNG's header. Its --version answers in
# UTF-8, Russian words included, whatever the ANSI code page.
#   window_starts_test.sh QUOB_GUI_EXE WINE...
set -euo pipefail
program=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$@" "$program" --screenshot "Z:$work/window.png" >"$work/log" 2>&1 || {
    cat "$work/log"
    exit 1
}
# Width and height: big-endian words at bytes 16 and 20 of a PNG.
size=$(od -An -tu1 -j16 -N8 "$work/window.png" |
    awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }')
[ "$size" = 414x329 ] || {
    echo "FAILED: the window's picture is $size, not 414x329"
    exit 1
}
"$@" "$program" --version 2>/dev/null | tr -d '\r' | grep -q "^Лицензия MIT" || {
    echo "FAILED: --version does not say its licence in UTF-8"
    exit 1
}
echo "quob-gui.exe showed its window ($size) and its version"
