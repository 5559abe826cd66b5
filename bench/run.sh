#!/usr/bin/env bash
# Speed and memory of the quob tool against lz4, zstd, cp and tar, on page-cached data.
# Run by hand, never from ./test.sh. Prints the medians of several runs, their ratios and peak RSS,
# and writes them to docs/benchmark.md, docs/benchmark.tsv and the plot docs/benchmark.png.
#
#   bench/run.sh            # builds into build-bench/, works in build-bench/scratch/
#   QUOB_BENCH_DIR=/some/folder QUOB_BENCH_RUNS=5 QUOB_BENCH_BIG_MIB=1024 bench/run.sh
#
# The scratch folder holds every input and output, so all writes go to one file system. The
# inputs are made once (bench/make_corpus.cpp) and kept there for later runs.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUOB_BENCH_BUILD:-$repo/build-bench}"
scratch="${QUOB_BENCH_DIR:-$build/scratch}"
runs="${QUOB_BENCH_RUNS:-3}"
small_mib="${QUOB_BENCH_SMALL_MIB:-64}"
big_mib="${QUOB_BENCH_BIG_MIB:-1024}"
docs="${QUOB_BENCH_DOCS:-$repo/docs}"
kinds=(mixed random zeros text short-runs aaab pairs)

for tool in tar lz4 zstd cmake ninja taskset; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DQUOB_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target quob quob_make_corpus quob_measure quob_bench_plot >/dev/null
quob="$build/bin/quob"
measure="$build/bin/quob_measure"
make_corpus="$build/bin/quob_make_corpus"

results="$scratch/results"
rm -rf "$results" && mkdir -p "$results" "$scratch/kinds"

# run NAME COMMAND...: one timed run, appended to $results/NAME as "seconds peak-KiB exit-code".
run() {
    local name="$1"
    shift
    "$measure" "$results/$name" "$@" >/dev/null
}
# Codec runs: one core, output discarded by the shell as for every tool alike.
run_codec() {
    local name="$1"
    shift
    run "$name" taskset -c 0 sh -c "exec $* >/dev/null"
}
run_pipe() {
    local name="$1"
    shift
    run "$name" sh -c "taskset -c 0 $* | cat >/dev/null"
}

median() {
    sort -g -k1,1 "$results/$1" | awk '{ v[NR] = $1 }
        END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
peak_mib() { sort -g -k2,2 "$results/$1" | tail -1 | awk '{ printf "%.1f", $2 / 1024 }'; }
calc() { awk "BEGIN { print $1 }"; }

started=$(date +%s)

# --- The codec on each kind of input, at two sizes ---------------------------------------------
for mib in "$small_mib" "$big_mib"; do
    for kind in "${kinds[@]}"; do
        input="$scratch/kinds/$kind.$mib"
        if [ ! -e "$input.done" ]; then
            echo "making $kind, $mib MiB ..."
            "$make_corpus" --kind "$kind" "$input" "$mib"
            touch "$input.done"
        fi
        "$quob" rle encode "$input" "$input.rle"
        lz4 -q -1 -f "$input" "$input.lz4"
        tools=(quob lz4)
        # zstd only at the small size: at the large one it alone would take minutes.
        if [ "$mib" = "$small_mib" ]; then
            zstd -q -1 -f "$input" -o "$input.zst"
            tools+=(zstd)
        fi
        cat "$input" "$input".* >/dev/null
        echo "$kind, $mib MiB: ${runs} rounds of ${tools[*]} ..."
        tag="$kind.$mib"
        for ((i = 1; i <= runs; i++)); do
            for tool in "${tools[@]}"; do
                case "$tool" in
                    quob)
                        run_codec "encode.quob.$tag" "$quob" rle encode "$input" -
                        run_codec "decode.quob.$tag" "$quob" rle decode "$input.rle" - ;;
                    lz4)
                        run_codec "encode.lz4.$tag" lz4 -1 -c "$input"
                        run_codec "decode.lz4.$tag" lz4 -d -c "$input.lz4" ;;
                    zstd)
                        run_codec "encode.zstd.$tag" zstd -1 -c "$input"
                        run_codec "decode.zstd.$tag" zstd -d -c "$input.zst" ;;
                esac
            done
            if [ "$kind" = mixed ] && [ "$mib" = "$big_mib" ]; then
                run_pipe "pipe-encode.quob.$tag" "$quob" rle encode "$input" -
                run_pipe "pipe-encode.lz4.$tag" lz4 -1 -c "$input"
                run_pipe "pipe-decode.quob.$tag" "$quob" rle decode "$input.rle" -
                run_pipe "pipe-decode.lz4.$tag" lz4 -d -c "$input.lz4"
            fi
        done
        rm -f "$input.rle" "$input.lz4" "$input.zst"
    done
done

# --- Pack and unpack against cp, tar and a plain written file --------------------------------
corpus="$scratch/corpus"
if [ ! -e "$corpus.$big_mib.done" ]; then
    echo "making the ${big_mib} MiB corpus of 64 files ..."
    rm -rf "$corpus" "$scratch"/corpus.*.done && mkdir -p "$corpus"
    "$make_corpus" "$corpus" "$big_mib"
    touch "$corpus.$big_mib.done"
fi
small="$scratch/small"
if [ ! -e "$small.done" ]; then
    echo "making 10,000 small files ..."
    rm -rf "$small" && mkdir -p "$small"
    "$make_corpus" --kind mixed "$scratch/small.bin" 40
    split -n 10000 -a 5 -d "$scratch/small.bin" "$small/member-"
    rm -f "$scratch/small.bin"
    touch "$small.done"
fi
cat "$corpus"/* >/dev/null

out="$scratch/out"
dest="$scratch/dest"
# Durable like with like: every side ends by syncing what it wrote (the file, or the file system
# of the folder, as `sync -f` does).
for set in corpus small; do
    folder="$scratch/$set"
    echo "pack and unpack, $set: ${runs} rounds ..."
    for ((i = 1; i <= runs; i++)); do
        # Each side goes first in every other round, so neither always meets the other's writeback.
        order=(other quob)
        ((i % 2 == 0)) && order=(quob other)
        rm -rf "$out".* "$dest".*
        for side in "${order[@]}"; do
            case "$side" in
                other) run "write-sync.$set" sh -c "cat '$folder'/* >'$out.bin' && sync '$out.bin'" ;;
                quob) run "pack-none.$set" sh -c "'$quob' pack '$folder' '$out.quob' --method none && sync '$out.quob'" ;;
            esac
        done
        for side in "${order[@]}"; do
            case "$side" in
                other) run "cp-sync.$set" sh -c "cp -r '$folder' '$dest.cp' && sync -f '$dest.cp'" ;;
                quob) run "unpack-none.$set" sh -c "'$quob' unpack '$out.quob' '$dest.quob' && sync -f '$dest.quob'" ;;
            esac
        done
        rm -rf "$out".* "$dest".*
        for side in "${order[@]}"; do
            case "$side" in
                other) run "tar-lz4.$set" sh -c "tar -cf - -C '$folder' . | lz4 -q -1 >'$out.tar.lz4' && sync '$out.tar.lz4'" ;;
                quob) run "pack-rle.$set" sh -c "'$quob' pack '$folder' '$out.quob' --method rle && sync '$out.quob'" ;;
            esac
        done
        mkdir -p "$dest.tar"
        for side in "${order[@]}"; do
            case "$side" in
                other) run "lz4-untar.$set" sh -c "lz4 -q -d -c '$out.tar.lz4' | tar -xf - -C '$dest.tar' && sync -f '$dest.tar'" ;;
                quob) run "unpack-rle.$set" sh -c "'$quob' unpack '$out.quob' '$dest.quob' && sync -f '$dest.quob'" ;;
            esac
        done
        rm -rf "$out".* "$dest".*
    done
done
finished=$(date +%s)

failed=$(awk '$3 != 0' "$results"/* | wc -l)
[ "$failed" -eq 0 ] || { echo "WARNING: $failed runs exited non-zero (see $results)" >&2; exit 1; }

# --- Report ----------------------------------------------------------------------------------
cpu=$(awk -F: '/model name/ { sub(/^ +/, "", $2); print $2; exit }' /proc/cpuinfo)
machine="$cpu, $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f", $2 / 1048576 }' /proc/meminfo) GiB"
versions="$(lz4 --version 2>&1 | grep -o 'v[0-9.]*' | head -1 | sed 's/^/lz4 /'), $(zstd --version | grep -o 'v[0-9.]*' | sed 's/^/zstd /')"
report="$docs/benchmark.md"
tsv="$docs/benchmark.tsv"
mkdir -p "$docs"
: >"$tsv"
{
    echo "# Benchmark"
    echo
    echo "Written by \`bench/run.sh\` on $(date -u +%Y-%m-%d): $machine; $versions; medians of $runs runs,"
    echo "whole processes, page-cached inputs. Codec rows on one core (\`taskset -c 0\`), output to"
    echo "/dev/null (or through a pipe into \`cat\`); MB/s = 10^6 bytes of the original per second."
    echo "Ratio: the other tool's time over quob's (above 1: quob is faster)."
    echo
    echo "## Codec"
    echo
    echo "| Input | Work | quob s | quob MB/s | lz4 s | ratio to lz4 | zstd s | ratio to zstd | quob peak MiB |"
    echo "|---|---|---|---|---|---|---|---|---|"
} >"$report"

for mib in "$small_mib" "$big_mib"; do
    for kind in "${kinds[@]}"; do
        tag="$kind.$mib"
        bytes=$((mib * 1048576))
        for work in encode decode pipe-encode pipe-decode; do
            [ -e "$results/$work.quob.$tag" ] || continue
            q=$(median "$work.quob.$tag")
            l=$(median "$work.lz4.$tag")
            z="-" zr="-"
            if [ -e "$results/$work.zstd.$tag" ]; then
                z=$(printf '%.3f' "$(median "$work.zstd.$tag")")
                zr=$(printf '%.2f' "$(calc "$(median "$work.zstd.$tag") / $q")")
            fi
            label="$kind, $mib MiB"
            lzname="lz4 -1"
            [ "${work#*decode}" != "$work" ] && lzname="lz4 -d"
            printf '| %s | %s | %.3f | %.0f | %.3f | %.2f | %s | %s | %s |\n' "$label" "$work" \
                "$q" "$(calc "$bytes / 1e6 / $q")" "$l" "$(calc "$l / $q")" "$z" "$zr" \
                "$(peak_mib "$work.quob.$tag")" >>"$report"
            if [ "$work" = encode ] || [ "$work" = decode ]; then
                for tool in quob lz4 zstd; do
                    [ -e "$results/$work.$tool.$tag" ] || continue
                    printf '%s\t%s\t%s\t%.1f\n' "$label" "$work" "$tool" \
                        "$(calc "$bytes / 1e6 / $(median "$work.$tool.$tag")")" >>"$tsv"
                done
            fi
        done
    done
done

{
    echo
    echo "## Pack and unpack"
    echo
    echo "corpus: 64 files, $big_mib MiB of mixed content; small: 10,000 files of about 4 KiB. Every"
    echo "command ends by syncing what it wrote (\`sync FILE\`, or \`sync -f FOLDER\`)."
    echo
    echo "| Files | quob | s | other | s | quob / other | goal | quob peak MiB |"
    echo "|---|---|---|---|---|---|---|---|"
} >>"$report"
pair() {
    local set="$1" q="$2" qname="$3" o="$4" oname="$5" goal="$6"
    local qs os
    qs=$(median "$q.$set")
    os=$(median "$o.$set")
    printf '| %s | %s | %.3f | %s | %.3f | %.2f | %s | %s |\n' "$set" "$qname" "$qs" "$oname" "$os" \
        "$(calc "$qs / $os")" "$goal" "$(peak_mib "$q.$set")" >>"$report"
}
for set in corpus small; do
    pair "$set" pack-none "pack --method none" write-sync "cat FILES > ONE" "<= 1.10"
    pair "$set" unpack-none "unpack" cp-sync "cp -r" "<= 1.10"
    pair "$set" pack-rle "pack --method rle" tar-lz4 "tar -c \\| lz4 -1" "< 1"
    pair "$set" unpack-rle "unpack (rle)" lz4-untar "lz4 -d \\| tar -x" "< 1"
done
echo >>"$report"
echo "Whole run: $((finished - started)) s." >>"$report"

"$build/bin/quob_bench_plot" "$tsv" "$docs/benchmark.png" \
    "quob rle encode/decode against lz4 -1/-d and zstd -1/-d, one core, page-cached input; $machine" \
    2>/dev/null
echo
cat "$report"
echo
echo "written: $report, $tsv, $docs/benchmark.png"
