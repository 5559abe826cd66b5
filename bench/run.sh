#!/usr/bin/env bash
# Speed and memory of the quob tool against tar and lz4 on about 1 GiB of page-cached data.
# Run by hand, never from ./test.sh. Prints medians, ratios and peak RSS from this one run.
#
#   bench/run.sh            # builds into build-bench/, works in build-bench/scratch/
#   QUOB_BENCH_DIR=/some/folder QUOB_BENCH_RUNS=5 QUOB_BENCH_MIB=1024 bench/run.sh
#
# The scratch folder holds the corpus and every output, so all writes go to one file system.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUOB_BENCH_BUILD:-$repo/build-bench}"
scratch="${QUOB_BENCH_DIR:-$build/scratch}"
runs="${QUOB_BENCH_RUNS:-3}"
mib="${QUOB_BENCH_MIB:-1024}"

for tool in tar lz4 cmake ninja; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DQUOB_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target quob quob_make_corpus quob_measure >/dev/null
quob="$build/bin/quob"
measure="$build/bin/quob_measure"

# One core for the codec comparison; both sides alike.
one_core=()
command -v taskset >/dev/null && one_core=(taskset -c 0)

corpus="$scratch/corpus"
stamp="$scratch/corpus.$mib.done"
mkdir -p "$scratch"
if [ ! -e "$stamp" ]; then
    echo "generating ${mib} MiB corpus in $corpus ..."
    rm -rf "$corpus" "$scratch"/corpus.*
    mkdir -p "$corpus"
    "$build/bin/quob_make_corpus" "$corpus" "$mib"
    cat "$corpus"/* >"$scratch/corpus.bin"
    "$quob" rle encode "$scratch/corpus.bin" "$scratch/corpus.rle"
    lz4 -q -1 -f "$scratch/corpus.bin" "$scratch/corpus.lz4"
    touch "$stamp"
fi
echo "warming the page cache ..."
cat "$corpus"/* "$scratch"/corpus.bin "$scratch"/corpus.rle "$scratch"/corpus.lz4 >/dev/null

results="$scratch/results"
rm -rf "$results" && mkdir -p "$results"

# run NAME COMMAND...: one timed run, output discarded, result appended to $results/NAME.
run() {
    local name="$1"
    shift
    sync
    "$measure" "$results/$name" "$@" >/dev/null
}

tarball="$scratch/out.tar"
archive="$scratch/out.quob"
tar_dest="$scratch/tar-dest"
quob_dest="$scratch/quob-dest"
rm -f "$tarball" "$archive"
for ((i = 1; i <= runs; i++)); do
    echo "round $i of $runs ..."
    # Each side goes first in every other round, so neither always meets the other's writeback.
    rm -f "$tarball" "$archive"
    pack_pair=(tar_create quob_pack_none)
    unpack_pair=(tar_extract quob_unpack)
    if ((i % 2 == 0)); then
        pack_pair=(quob_pack_none tar_create)
        unpack_pair=(quob_unpack tar_extract)
    fi
    for name in "${pack_pair[@]}"; do
        case "$name" in
            tar_create) run tar_create tar -cf "$tarball" -C "$corpus" . ;;
            quob_pack_none) run quob_pack_none "$quob" pack "$corpus" "$archive" --method none ;;
        esac
    done

    rm -rf "$tar_dest" "$quob_dest" && mkdir -p "$tar_dest"
    for name in "${unpack_pair[@]}"; do
        case "$name" in
            tar_extract) run tar_extract tar -xf "$tarball" -C "$tar_dest" ;;
            quob_unpack) run quob_unpack "$quob" unpack "$archive" "$quob_dest" ;;
        esac
    done

    rm -f "$archive"
    run quob_pack_rle "$quob" pack "$corpus" "$archive" --method rle
    rm -rf "$quob_dest"
    run quob_unpack_rle "$quob" unpack "$archive" "$quob_dest"

    run lz4_encode "${one_core[@]}" lz4 -1 -c "$scratch/corpus.bin"
    run quob_encode "${one_core[@]}" "$quob" rle encode "$scratch/corpus.bin" -
    run lz4_decode "${one_core[@]}" lz4 -d -c "$scratch/corpus.lz4"
    run quob_decode "${one_core[@]}" "$quob" rle decode "$scratch/corpus.rle" -
done
rm -rf "$tar_dest" "$quob_dest" "$tarball" "$archive"

# median COLUMN NAME: the median of one column of a result file (1 = seconds, 2 = KiB).
median() {
    sort -g -k"$1,$1" "$results/$2" | awk -v c="$1" '{ v[NR] = $c }
        END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
peak() { sort -g -k2,2 "$results/$1" | tail -1 | awk '{ printf "%.1f", $2 / 1024 }'; }
failed=$(awk '$3 != 0' "$results"/* | wc -l)

calc() { awk "BEGIN { print $1 }"; }
bytes=$(cat "$corpus"/* | wc -c)
printf '\ncorpus: %d files, %.0f MiB; rle stream %.0f MiB, lz4 -1 %.0f MiB; %d runs each\n' \
    "$(ls "$corpus" | wc -l)" "$(calc "$bytes / 1048576")" \
    "$(calc "$(stat -c %s "$scratch/corpus.rle") / 1048576")" \
    "$(calc "$(stat -c %s "$scratch/corpus.lz4") / 1048576")" "$runs"
printf '%-28s %10s %10s %14s\n' "command" "median s" "MiB/s" "peak RSS MiB"
for name in tar_create quob_pack_none tar_extract quob_unpack quob_pack_rle quob_unpack_rle \
    lz4_encode quob_encode lz4_decode quob_decode; do
    s=$(median 1 "$name")
    printf '%-28s %10.3f %10.0f %14s\n' "$name" "$s" "$(calc "$bytes / 1048576 / $s")" \
        "$(peak "$name")"
done

ratio() { calc "$(median 1 "$1") / $(median 1 "$2")"; }
printf '\n%-52s %8s %s\n' "ratio" "value" "goal"
printf '%-52s %8.2f %s\n' "quob pack --method none / tar -cf" "$(ratio quob_pack_none tar_create)" "<= 1.10"
printf '%-52s %8.2f %s\n' "quob unpack / tar -xf" "$(ratio quob_unpack tar_extract)" "<= 1.10"
printf '%-52s %8.2f %s\n' "lz4 -1 -c / quob rle encode (speed-up)" "$(ratio lz4_encode quob_encode)" ">= 3.00"
printf '%-52s %8.2f %s\n' "lz4 -d -c / quob rle decode (speed-up)" "$(ratio lz4_decode quob_decode)" ">= 1.00"
printf '%-52s %8s %s\n' "peak RSS quob pack / unpack (MiB)" \
    "$(peak quob_pack_none)/$(peak quob_unpack)" "< 64 each (rle: $(peak quob_pack_rle)/$(peak quob_unpack_rle))"
[ "$failed" -eq 0 ] || { echo "WARNING: $failed runs exited non-zero (see $results)" >&2; exit 1; }
