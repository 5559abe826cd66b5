#!/usr/bin/env bash
# The Linux window and the Windows window (under wine) save the same fixed members into the same
# archive, byte for byte, under both methods, and each opens the other's archives to the same
# members (the window test's archivesOfAFixedSetOfMembers does the saving and the opening).
#   same_window_bytes_test.sh LINUX_FRM_PROG_TEST WINDOWS_FRM_PROG_TEST WINE...
# Exits 77 (skipped) when there is no Linux window test to compare with.
set -euo pipefail

linux_test=$1
windows_test=$2
shift 2
wine=("$@")
if [ ! -x "$linux_test" ]; then
    echo "skipped: no Linux window test at '$linux_test' (build the Linux tree first)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows" "$work/linux-again"
run() {
    local out=$1 in=$2
    shift 2
    QT_QPA_PLATFORM=offscreen QUOB_WINDOW_ARCHIVES_OUT="$out" QUOB_WINDOW_ARCHIVES_IN="$in" \
        "$@" archivesOfAFixedSetOfMembers >"$work/log" 2>&1 || {
        cat "$work/log"
        return 1
    }
}

failures=0
# Each saves its own archives and opens the other's: the Linux run first, whose archives the
# Windows run then opens, and the Linux run again for the Windows archives.
run "$work/linux" "$work/linux" "$linux_test" || failures=$((failures + 1))
run "Z:$work/windows" "Z:$work/linux" "${wine[@]}" "$windows_test" || failures=$((failures + 1))
run "$work/linux-again" "$work/windows" "$linux_test" || failures=$((failures + 1))
for method in 0 1; do
    cmp "$work/linux/window-$method.quob" "$work/windows/window-$method.quob" || {
        echo "FAILED: method $method: the windows' archives differ"
        failures=$((failures + 1))
    }
done
if [ "$failures" -ne 0 ]; then
    echo "$failures comparison(s) failed"
    exit 1
fi
echo "the Linux and the Windows window save the same archives and open each other's (both methods)"
