#!/usr/bin/env bash
# Speed and memory of the quob tool against lz4, zstd, cat and cp, every comparison as
# alternating pairs on pinned cores. Run by hand, never from ./test.sh. Writes docs/benchmark.md,
# docs/benchmark.tsv and the plot docs/benchmark.png.
#
#   bench/run.sh            # builds into build-bench/, works in build-bench/scratch/
#   QUOB_BENCH_RUNS=7 QUOB_BENCH_MIB=1024 QUOB_BENCH_CORE=2 bench/run.sh
#   QUOB_BENCH_QUOB=/other/build/bin/quob bench/run.sh   # times another build of the tool
#
# Every row is one comparison: after an untimed round, the commands run in turn, the order
# flipped each round, all on core QUOB_BENCH_CORE (a pipe's reader on the next core); a row gives
# the median of the per-round ratios and their range. quob runs on the path the CPU dispatches to
# and forced to SSE2 (QUOB_CODEC_PATH=sse2) each round, and its codec commands also forced to AVX2
# where the CPU dispatches to AVX-512. Inputs are written once, then synced, dropped from the
# page cache and read again before each comparison, so that every tool meets them in the same
# cache state.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUOB_BENCH_BUILD:-$repo/build-bench}"
scratch="${QUOB_BENCH_DIR:-$build/scratch}"
runs="${QUOB_BENCH_RUNS:-5}"
# The stored pack and unpack write 1 GiB of new files a run; their rounds spread wider than the
# codec's (see race_writers), so their medians take more rounds.
whole_runs=$((2 * runs + 1))
mib="${QUOB_BENCH_MIB:-1024}"
core="${QUOB_BENCH_CORE:-2}"
docs="${QUOB_BENCH_DOCS:-$repo/docs}"
shm="${QUOB_BENCH_TMPFS:-/dev/shm}"
kinds=(mixed disk-image bitmap runs23 aaab short-runs)

for tool in lz4 zstd cmake ninja taskset dd; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DQUOB_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target quob quob_make_corpus quob_measure quob_pipe_writer \
    quob_bench_plot >/dev/null
quob="${QUOB_BENCH_QUOB:-$build/bin/quob}"
measure="$build/bin/quob_measure"
make_corpus="$build/bin/quob_make_corpus"
writer="$build/bin/quob_pipe_writer"
pin="taskset -c $core"
pin_reader="taskset -c $((core + 1))"
# The path the codec takes on this CPU (codec/codec_path.cpp chooses the same way).
flags=$(grep -m1 '^flags' /proc/cpuinfo)
dispatched=sse2
case "$flags" in *" avx2 "*) case "$flags" in *" bmi2 "*) dispatched=avx2 ;; esac ;; esac
case "$flags" in *" avx512_vbmi2 "*) [ "$dispatched" = avx2 ] && dispatched=avx512 ;; esac

results="$scratch/results"
rm -rf "$results" && mkdir -p "$results" "$scratch/kinds"

# Synced, dropped from the page cache, read again: the same state for every tool. Where the
# benchmark may (as root), free memory is compacted in between, so that the files come back in
# the large folios the kernel reads ahead into, run after run, instead of whatever pieces a
# fragmented memory has at the time (measured here: 4 KiB pages for a whole file in some runs,
# which made reading it 2-4 times slower for every tool).
settle() {
    for file in "$@"; do
        sync "$file"
        dd if="$file" iflag=nocache count=0 status=none
    done
    if [ -w /proc/sys/vm/compact_memory ]; then
        echo 1 >/proc/sys/vm/compact_memory
    fi
    for file in "$@"; do
        cat "$file" >/dev/null
    done
}

# race NAME COMMAND...: an untimed round, then $runs rounds of the commands in turn, the order
# reversed every other round; each run appends "seconds peak-KiB exit-code" to
# $results/NAME.INDEX.
race() {
    local name="$1" j
    shift
    local commands=("$@") cleanups=() tags=()
    for ((j = 0; j < ${#commands[@]}; j++)); do tags+=("$j"); done
    # The codec's commands also run forced to AVX2 (tag a) where the CPU dispatches to AVX-512.
    case "$name" in encode.* | decode.* | pipe-*)
        if [ "$dispatched" = avx512 ]; then
            commands+=("$(avx2 "${commands[0]}")")
            tags+=(a)
        fi
        ;;
    esac
    rounds
}

# race_writers NAME CLEANUP COMMAND [CLEANUP COMMAND]...: race for commands that write 1 GiB of
# new files. Before each run, untimed: a pause, then the cleanup (removing what that command
# wrote last), and the run starts at once. This machine hands memory freed for 2 s back to its
# host, and a process that takes it again waits 3-4 s per GiB (measured: the same unpack in 0.8
# s or 4.5 s), so a run must write into the pages its cleanup has just freed, and a pause must
# let the handing back of the pages the run before freed end before the next cleanup, instead
# of stalling the run after it (measured without the pause: every third run of a round 3-4 s).
race_writers() {
    local name="$1"
    shift
    local commands=() cleanups=() tags=()
    while (($# > 0)); do
        tags+=("${#commands[@]}")
        cleanups+=("$1")
        commands+=("$2")
        shift 2
    done
    runs=$whole_runs rounds
}

# before_run INDEX: race_writers' pause and cleanup before a run of command INDEX.
before_run() {
    if ((${#cleanups[@]} > 0)); then
        sleep 3
        sh -c "${cleanups[$1]}"
    fi
}

# The rounds of race and race_writers, over their commands, cleanups and tags.
rounds() {
    local i j k n=${#commands[@]}
    # One untimed round first: the first run after a settle or a file's removal pays for the
    # page cache and memory the machine gives back, up to several times a run's time.
    for ((j = 0; j < n; j++)); do
        before_run "$j"
        sh -c "${commands[$j]}" >/dev/null 2>&1 || true
    done
    for ((i = 1; i <= runs; i++)); do
        for ((j = 0; j < n; j++)); do
            k=$j
            ((i % 2 == 0)) && k=$((n - 1 - j))
            before_run "$k"
            "$measure" "$results/$name.${tags[$k]}" sh -c "${commands[$k]}" >/dev/null
        done
    done
}
# Command texts: quob on the dispatched path and on SSE2, to /dev/null or through a pipe.
null_cmd() { echo "exec $pin $* >/dev/null"; }
pipe_cmd() { echo "$pin $* | $pin_reader cat >/dev/null"; }
sse2() { echo "QUOB_CODEC_PATH=sse2 $*"; }
avx2() { echo "QUOB_CODEC_PATH=avx2 $*"; }

median_of() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds() { awk '{ print $1 }' "$results/$1"; }
# ratio NAME A B: "median min max" of the per-round ratios of run A's time over run B's.
ratio() {
    paste <(seconds "$1.$2") <(seconds "$1.$3") | awk '{ print $1 / $2 }' >"$results/ratio"
    printf '%s %s %s' "$(median_of <"$results/ratio")" "$(sort -g "$results/ratio" | head -1)" \
        "$(sort -g "$results/ratio" | tail -1)"
}
median_s() { seconds "$1" | median_of; }
peak_mib() { sort -g -k2,2 "$results/$1" | tail -1 | awk '{ printf "%.1f", $2 / 1024 }'; }

started=$(date +%s)

# --- Inputs ------------------------------------------------------------------------------------
for kind in "${kinds[@]}"; do
    input="$scratch/kinds/$kind.$mib"
    if [ ! -e "$input.done" ]; then
        echo "making $kind, $mib MiB ..."
        "$make_corpus" --kind "$kind" "$input" "$mib"
        # The encoded forms are made by the tool under test each run.
        touch "$input.done"
    fi
    "$quob" rle encode "$input" "$input.rle"
    lz4 -q -1 -f "$input" "$input.lz4"
    zstd -q -1 -f -T1 "$input" -o "$input.zst"
done
# The encoded forms just written would otherwise go to the disk in the background while the first
# rows are timed.
sync

rows="$results/rows"
: >"$rows"
# row LABEL GOAL NAME [INDEX_OF_OTHER]: the dispatched (index 0), AVX2 (tag a, where it ran) and
# SSE2 (index 1) runs of quob against the other tool's (index 2 unless given), as one line of the
# report.
row() {
    local label="$1" goal="$2" name="$3" other="${4:-2}" wide="-"
    read -r dm dlo dhi <<<"$(ratio "$name" 0 "$other")"
    read -r sm slo shi <<<"$(ratio "$name" 1 "$other")"
    if [ -e "$results/$name.a" ]; then
        read -r am alo ahi <<<"$(ratio "$name" a "$other")"
        wide=$(printf '%.2f (%.2f-%.2f)' "$am" "$alo" "$ahi")
    fi
    printf '| %s | %.3f | %.2f (%.2f-%.2f) | %s | %.3f | %.2f (%.2f-%.2f) | %.3f | %s | %s |\n' \
        "$label" "$(median_s "$name.0")" "$dm" "$dlo" "$dhi" "$wide" "$(median_s "$name.1")" \
        "$sm" "$slo" "$shi" "$(median_s "$name.$other")" "$goal" "$(peak_mib "$name.0")" >>"$rows"
}

# --- The codec ---------------------------------------------------------------------------------
tsv_lines=()
for kind in "${kinds[@]}"; do
    input="$scratch/kinds/$kind.$mib"
    echo "$kind: encode and decode, $runs rounds ..."
    goal_e="-" goal_d="-"
    case "$kind" in
        mixed) goal_e="<= 0.125 every run" goal_d="<= 0.25 every run" ;;
        runs23 | aaab) goal_e="<= 0.5" goal_d="<= 0.5" ;;
    esac
    # Settled again before each comparison: a file's reads slow down by up to 3x as it stays
    # cached through other work (the last kinds' inputs waited through all the earlier ones).
    settle "$input"
    race "encode.$kind" "$(null_cmd "$quob" rle encode "$input" -)" \
        "$(sse2 "$(null_cmd "$quob" rle encode "$input" -)")" "$(null_cmd lz4 -1 -c "$input")"
    row "$kind: encode, quob / lz4 -1" "$goal_e" "encode.$kind"
    settle "$input.rle" "$input.lz4" "$input.zst"
    race "decode.$kind" "$(null_cmd "$quob" rle decode "$input.rle" -)" \
        "$(sse2 "$(null_cmd "$quob" rle decode "$input.rle" -)")" \
        "$(null_cmd lz4 -d -c "$input.lz4")" "$(null_cmd zstd -d -c "$input.zst")"
    row "$kind: decode, quob / lz4 -d" "$goal_d" "decode.$kind"
    row "$kind: decode, quob / zstd -d" "<= 1" "decode.$kind" 3
    settle "$input.rle" "$input"
    race "pipe-decode.$kind" "$(pipe_cmd "$quob" rle decode "$input.rle" -)" \
        "$(sse2 "$(pipe_cmd "$quob" rle decode "$input.rle" -)")" "$(pipe_cmd "$writer" "$input")"
    row "$kind: decode into a pipe, quob / plain 1 MiB writer" "<= 1.43 (>= 70 %)" \
        "pipe-decode.$kind"
    if [ "$kind" = aaab ] || [ "$kind" = mixed ]; then
        settle "$input"
        race "pipe-encode.$kind" "$(pipe_cmd "$quob" rle encode "$input" -)" \
            "$(sse2 "$(pipe_cmd "$quob" rle encode "$input" -)")" "$(pipe_cmd lz4 -1 -c "$input")"
        goal="-"
        [ "$kind" = aaab ] && goal="<= 0.6"
        row "$kind: encode into a pipe, quob / lz4 -1" "$goal" "pipe-encode.$kind"
    fi
    for work in encode decode; do
        bytes=$((mib * 1048576))
        tsv_lines+=("$kind	$work	quob	$(awk "BEGIN { printf \"%.1f\", $bytes / 1e6 / $(median_s "$work.$kind.0") }")")
        tsv_lines+=("$kind	$work	lz4	$(awk "BEGIN { printf \"%.1f\", $bytes / 1e6 / $(median_s "$work.$kind.2") }")")
    done
done

# A file read just after it was written, against the same file long cached.
echo "fresh against cached input, $runs rounds ..."
input="$scratch/kinds/mixed.$mib"
fresh="$scratch/fresh.bin"
for ((i = 1; i <= runs; i++)); do
    cp "$input" "$fresh"
    "$measure" "$results/fresh.0" sh -c "$(null_cmd "$quob" rle encode "$fresh" -)" >/dev/null
    "$measure" "$results/fresh.2" sh -c "$(null_cmd "$quob" rle encode "$input" -)" >/dev/null
    cp "$input" "$fresh"
    "$measure" "$results/fresh.1" sh -c "$(sse2 "$(null_cmd "$quob" rle encode "$fresh" -)")" >/dev/null
    "$measure" "$results/fresh.3" sh -c "$(sse2 "$(null_cmd "$quob" rle encode "$input" -)")" >/dev/null
done
rm -f "$fresh"
read -r fm flo fhi <<<"$(ratio fresh 0 2)"
read -r gm glo ghi <<<"$(ratio fresh 1 3)"
printf '| mixed: encode of a file just written / long cached | %.3f | %.2f (%.2f-%.2f) | - | %.3f | %.2f (%.2f-%.2f) | %.3f | <= 1.2 | %s |\n' \
    "$(median_s fresh.0)" "$fm" "$flo" "$fhi" "$(median_s fresh.1)" "$gm" "$glo" "$ghi" \
    "$(median_s fresh.2)" "$(peak_mib fresh.0)" >>"$rows"

# --- Stored pack and unpack --------------------------------------------------------------------
corpus="$scratch/corpus"
if [ ! -e "$corpus.$mib.done" ]; then
    echo "making the $mib MiB corpus of 64 files ..."
    rm -rf "$corpus" "$scratch"/corpus.*.done && mkdir -p "$corpus"
    "$make_corpus" "$corpus" "$mib"
    touch "$corpus.$mib.done"
fi
# The codec's files are done with: dropped from the cache, so that the files below are written
# into free memory rather than into memory the kernel must first reclaim.
for file in "$scratch"/kinds/*.*; do
    dd if="$file" iflag=nocache count=0 status=none
done
settle "$corpus"/*
out="$scratch/out"
echo "pack --method none against cat, $whole_runs rounds ..."
race_writers pack "rm -f '$out.quob'" "$pin '$quob' pack '$corpus' '$out.quob' --method none && sync '$out.quob'" \
    "rm -f '$out.quob'" "QUOB_CODEC_PATH=sse2 $pin '$quob' pack '$corpus' '$out.quob' --method none && sync '$out.quob'" \
    "rm -f '$out.bin'" "$pin cat '$corpus'/* >'$out.bin' && sync '$out.bin'"
row "pack --method none / cat FILES > ONE; sync" "<= 1.1" pack
rm -f "$out.quob" "$out.bin"

# Unpack of big stored members on tmpfs, where the copy is all there is to time.
echo "unpack of stored members against cp -r on tmpfs, $whole_runs rounds ..."
place="$shm/quob-bench-$$"
rm -rf "$place" && mkdir -p "$place"
trap 'rm -rf "$place"' EXIT
cp -r "$corpus" "$place/corpus"
"$quob" pack "$place/corpus" "$place/stored.quob" --method none
race_writers unpack "rm -rf '$place/u'" "$pin '$quob' unpack '$place/stored.quob' '$place/u' && sync -f '$place'" \
    "rm -rf '$place/u'" "QUOB_CODEC_PATH=sse2 $pin '$quob' unpack '$place/stored.quob' '$place/u' && sync -f '$place'" \
    "rm -rf '$place/c'" "$pin cp -r '$place/corpus' '$place/c' && sync -f '$place'"
row "unpack of stored members / cp -r; sync (tmpfs)" "<= 1.0" unpack
rm -rf "$place"
finished=$(date +%s)

failed=$(cat "$results"/*.[0-9] | awk '$3 != 0' | wc -l)
[ "$failed" -eq 0 ] || { echo "WARNING: $failed runs exited non-zero (see $results)" >&2; exit 1; }

# --- Report ------------------------------------------------------------------------------------
cpu=$(awk -F: '/model name/ { sub(/^ +/, "", $2); print $2; exit }' /proc/cpuinfo)
machine="$cpu, $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f", $2 / 1048576 }' /proc/meminfo) GiB"
versions="$(lz4 --version 2>&1 | grep -o 'v[0-9.]*' | head -1 | sed 's/^/lz4 /'), $(zstd --version | grep -o 'v[0-9.]*' | sed 's/^/zstd /')"
report="$docs/benchmark.md"
mkdir -p "$docs"
{
    echo "# Benchmark"
    echo
    echo "Written by \`bench/run.sh\` on $(date -u +%Y-%m-%d): $machine; $versions. Inputs of $mib MiB;"
    echo "$runs rounds of alternating runs ($whole_runs for the stored pack and unpack), whole processes on one pinned core (a pipe's reader on"
    echo "the next), every input synced, dropped from the page cache and read again (free memory"
    echo "compacted in between, where the run may) before the first round. Ratio: quob's time over"
    echo "the other command's, median of the rounds' ratios"
    echo "(range in brackets); below 1 quob is faster. quob ran on the path this CPU dispatches to"
    echo "($dispatched), forced to AVX2 where that is not the dispatched path, and forced to SSE2."
    echo
    echo "| Work | quob s | ratio | ratio AVX2 | quob SSE2 s | ratio SSE2 | other s | goal | quob peak MiB |"
    echo "|---|---|---|---|---|---|---|---|---|"
    cat "$rows"
    echo
    echo "Whole run: $((finished - started)) s."
} >"$report"
tsv="$docs/benchmark.tsv"
printf '%s\n' "${tsv_lines[@]}" >"$tsv"
"$build/bin/quob_bench_plot" "$tsv" "$docs/benchmark.png" \
    "quob rle encode/decode ($dispatched) against lz4 -1/-d, one core; $machine" 2>/dev/null || true
echo
cat "$report"
echo
echo "written: $report, $tsv, $docs/benchmark.png"
