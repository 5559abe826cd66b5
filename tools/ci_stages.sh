#!/usr/bin/env bash
# The stages CI runs after ./test.sh's own suite (./test.sh --ci calls this):
#   asan          the asan preset (AddressSanitizer and UndefinedBehaviorSanitizer) and its suite
#   unprivileged  the suite of build/ as the user quobtest, for the tests that root cannot see fail,
#                 and in the Russian locale, whose decimal comma and messages the person sees
#   fuzz          the fuzz preset (clang, every target instrumented) and its suite, then each
#                 libFuzzer harness for a fixed number of seeded runs
#   plain         the codec's plain loops, those of CPUs other than x86-64, built here with
#                 warnings as errors, and the codec's tests and round-trip replay run over them
#   deb           the Debian packages by dpkg-buildpackage from a copy of the committed tree (the
#                 suite left out: it ran above), then lintian --pedantic on the source and the
#                 binary packages, failing on any error or warning
#   reproducible  (on request) the packages built twice in two folders, compared byte for byte
# Stages to run: QUOB_CI_STAGES="asan unprivileged fuzz plain deb" (the default), in that order.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
export QT_QPA_PLATFORM=offscreen

QUOB_TEST_USER=quobtest
QUOB_FUZZ_RUNS="${QUOB_FUZZ_RUNS:-20000}"

stage_asan() {
    quob_fresh_build_dir build/asan
    cmake --preset asan -DQUOB_WERROR=ON >/dev/null
    cmake --build --preset asan -j "$(quob_jobs)"
    ctest --preset asan -j "$(quob_jobs)"
}

# Folders above the tree that others cannot pass through, each given o+x until the stage ends.
opened_folders=()
close_opened_folders() {
    local folder
    for folder in "${opened_folders[@]}"; do
        chmod o-x "$folder"
    done
    opened_folders=()
}

open_path_to_tree() {
    local folder
    folder="$(pwd -P)"
    while [ "$folder" != / ]; do
        folder="$(dirname "$folder")"
        if ! runuser -u "$QUOB_TEST_USER" -- test -x "$folder"; then
            chmod o+x "$folder"
            opened_folders+=("$folder")
        fi
    done
    if [ ${#opened_folders[@]} -ne 0 ]; then
        echo "letting $QUOB_TEST_USER pass through ${opened_folders[*]} for this stage"
    fi
}

stage_unprivileged() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "not root: the suite above already ran the permission tests"
        return 0
    fi
    if ! id -u "$QUOB_TEST_USER" >/dev/null 2>&1; then
        useradd --system --user-group --create-home --home-dir "/var/lib/$QUOB_TEST_USER" \
            --shell /usr/sbin/nologin "$QUOB_TEST_USER"
    fi
    trap close_opened_folders EXIT
    open_path_to_tree
    local tree
    tree="$(pwd -P)"
    if ! runuser -u "$QUOB_TEST_USER" -- test -r "$tree/build/CTestTestfile.cmake"; then
        echo "$QUOB_TEST_USER cannot read $tree/build (clone with a umask that lets others read)" >&2
        return 1
    fi
    # ctest writes its logs beside the test list it reads: give it one of its own that includes
    # the build's, so build/ stays root's and read-only to the test user.
    local scratch
    scratch="$(mktemp -d /tmp/quob-unprivileged.XXXXXX)"
    echo "subdirs(\"$tree/build\")" >"$scratch/CTestTestfile.cmake"
    chown -R "$QUOB_TEST_USER:" "$scratch"
    local status=0
    runuser -u "$QUOB_TEST_USER" -- env -u XDG_RUNTIME_DIR -u LC_ALL LANG="$QUOB_TEST_LOCALE" \
        HOME="/var/lib/$QUOB_TEST_USER" TMPDIR="$scratch" \
        ctest --test-dir "$scratch" --output-on-failure -j "$(quob_jobs)" || status=$?
    rm -rf "$scratch"
    close_opened_folders
    return $status
}

stage_fuzz() {
    quob_fresh_build_dir build/fuzz
    cmake --preset fuzz -DQUOB_WERROR=ON >/dev/null
    cmake --build --preset fuzz -j "$(quob_jobs)"
    ctest --preset fuzz -j "$(quob_jobs)"
    local harnesses=(rle_decode_fuzzer rle_roundtrip_fuzzer archive_reader_fuzzer)
    local scratch harness corpus
    scratch="$(mktemp -d /tmp/quob-fuzz-ci.XXXXXX)"
    for harness in "${harnesses[@]}"; do
        corpus="$(ls -d tests/*/corpus/"$harness")"
        mkdir -p "$scratch/$harness"
        # New finds go to the scratch folder, a failing input to FAILED_*; the corpus stays as is.
        if ! build/fuzz/bin/"$harness" -seed=1 -runs="$QUOB_FUZZ_RUNS" -max_len=65536 \
            -artifact_prefix="$scratch/FAILED_" "$scratch/$harness" "$corpus" \
            >"$scratch/$harness.log" 2>&1; then
            tail -n 40 "$scratch/$harness.log"
            echo "$harness failed; its input: $(ls "$scratch"/FAILED_* 2>/dev/null)" >&2
            return 1
        fi
        echo "$harness: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$scratch/$harness.log")"
    done
    rm -rf "$scratch"
}

stage_plain() {
    quob_fresh_build_dir build/plain
    cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUOB_WERROR=ON \
        -DQUOB_PLAIN_LOOPS=ON -DQUOB_BUILD_GUI=OFF >/dev/null
    cmake --build build/plain -j "$(quob_jobs)" --target codec_tests rle_roundtrip_fuzzer_replay
    ctest --test-dir build/plain -j "$(quob_jobs)" -R '^codec' --output-on-failure
}

stage_deb() {
    local scratch
    scratch="$(mktemp -d /tmp/quob-deb-ci.XXXXXX)"
    mkdir "$scratch/quob"
    git archive HEAD | tar -x -C "$scratch/quob"
    (cd "$scratch" && dpkg-source -b quob >/dev/null)
    (cd "$scratch/quob" && DEB_BUILD_OPTIONS="nocheck parallel=$(quob_jobs)" tools/build-deb.sh \
        "$scratch/out" >"$scratch/build.log" 2>&1) || {
        tail -n 40 "$scratch/build.log"
        return 1
    }
    ls -l "$scratch/out"
    local status=0
    lintian --pedantic -I --fail-on error,warning --color never "$scratch"/quob_*.dsc \
        "$scratch"/out/quob_*.changes >"$scratch/lintian.txt" 2>&1 || status=$?
    # Its note that it runs as root is CI's own choice, not a finding.
    grep -v '^running with root privileges' "$scratch/lintian.txt" || true
    [ $status -eq 0 ] || return 1
    rm -rf "$scratch"
}

stage_reproducible() {
    tools/check-deb-reproducible.sh
}

total_started=$SECONDS
for stage in ${QUOB_CI_STAGES:-asan unprivileged fuzz plain deb}; do
    echo "=== $stage"
    started=$SECONDS
    "stage_$stage"
    echo "$stage: $((SECONDS - started)) s"
done
echo "CI stages: $((SECONDS - total_started)) s"
