#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#
#   ./test.sh        the suite, in build/
#   ./test.sh --ci   what CI runs (also when CI=true): the suite of a Release build with warnings
#                    as errors, then tools/ci_stages.sh: the asan preset's suite, the suite as an
#                    unprivileged user (for the permission tests root cannot see fail), and the
#                    fuzz preset's suite and seeded fuzz runs
set -euo pipefail
cd "$(dirname "$0")"
QUOB_CI="${QUOB_CI:-false}"
case "${1:-}" in
    --ci) QUOB_CI=true ;;
    "") ;;
    *) echo "usage: ./test.sh [--ci]" >&2 && exit 2 ;;
esac
case "${CI:-}" in true | 1 | yes) QUOB_CI=true ;; esac
export QUOB_CI

source tools/setup.sh
quob_install_missing
werror=OFF
if [ "$QUOB_CI" = true ]; then
    werror=ON
    # What packagers build, where gcc's optimizer warns the most.
    QUOB_BUILD_TYPE="${QUOB_BUILD_TYPE:-Release}"
fi
started=$SECONDS
quob_build -DQUOB_WERROR="$werror"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(quob_jobs)"
echo "suite: $((SECONDS - started)) s"
if [ "$QUOB_CI" = true ]; then
    tools/ci_stages.sh
fi
