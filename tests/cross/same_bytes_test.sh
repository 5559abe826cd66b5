#!/usr/bin/env bash
# The Linux quob and quob.exe (under wine) make the same archive of the same folder, byte for
# byte, under both methods; each unpacks the other's archive to the same names and bytes, and
# lists it alike.
#   same_bytes_test.sh LINUX_QUOB QUOB_EXE WINE...
# Exits 77 (skipped) when there is no Linux quob to compare with.
set -euo pipefail

linux_quob=$1
windows_quob=$2
shift 2
wine=("$@")
if [ ! -x "$linux_quob" ]; then
    echo "skipped: no Linux quob at '$linux_quob' (build the Linux tree first)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A fixed folder: names in Cyrillic, with spaces, DEL and the unassigned Windows-1251 byte's
# character (U+0098); an empty file; text; long runs; bytes of every value. A subfolder and a
# hidden file stay out of every archive.
mkdir src src/subfolder
printf 'abc' >src/a.txt
: >src/empty
printf 'Съешь же ещё этих мягких французских булок' >'src/Ёж и ёлка.txt'
printf 'x' >$'src/del\x7f'
printf 'y' >$'src/unassigned\xc2\x98'
printf 'hidden' >src/.hidden
printf 'inner' >src/subfolder/inner
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "%s", (i % 7 < 3 ? "AAAAAAAAAA" : "run " i " ") }' \
    >src/runs.txt
LC_ALL=C awk 'BEGIN { for (r = 0; r < 64; r++) for (i = 0; i < 256; i++) printf "%c", i }' \
    >src/bytes.bin

run_windows() {
    "${wine[@]}" "$windows_quob" "$@"
}

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

for method in none rle; do
    "$linux_quob" pack src "linux-$method.quob" --method "$method" >/dev/null
    run_windows pack src "windows-$method.quob" --method "$method" >/dev/null
    cmp "linux-$method.quob" "windows-$method.quob" ||
        fail "--method $method: the archives differ"

    "$linux_quob" unpack "windows-$method.quob" "from-windows-$method" >/dev/null
    run_windows unpack "linux-$method.quob" "from-linux-$method" >/dev/null
    for unpacked in "from-windows-$method" "from-linux-$method"; do
        # The ordinary files of the source, no more and no less, with their names and bytes.
        diff -r --exclude=.hidden --exclude=subfolder src "$unpacked" >/dev/null ||
            fail "--method $method: $unpacked is not the source's files"
        [ ! -e "$unpacked/.hidden" ] && [ ! -e "$unpacked/subfolder" ] ||
            fail "--method $method: $unpacked holds what the archive should not"
    done

    "$linux_quob" list "windows-$method.quob" >linux-list.txt
    run_windows list "linux-$method.quob" | tr -d '\r' >windows-list.txt
    cmp linux-list.txt windows-list.txt || fail "--method $method: the listings differ"
done

members=$(find src -maxdepth 1 -type f ! -name '.*' | wc -l)
if [ "$failures" -ne 0 ]; then
    echo "$failures comparison(s) failed"
    exit 1
fi
echo "same archives, files and listings from both builds ($members members, both methods)"
