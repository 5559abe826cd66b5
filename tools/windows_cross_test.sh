#!/usr/bin/env bash
# Cross-builds the core, quob.exe and their tests for 64-bit Windows (preset windows-cross) and
# runs the tests under wine. Installs mingw-w64 and wine first when they are missing (Debian 12).
set -euo pipefail
cd "$(dirname "$0")/.."

QUOB_CROSS_PACKAGES=(cmake ninja-build libgtest-dev g++-mingw-w64-x86-64-posix wine64 wine)

missing=()
for pkg in "${QUOB_CROSS_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -ne 0 ]; then
    as_root=()
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 \
        install -y --no-install-recommends "${missing[@]}"
fi

# Warnings are errors in CI, as for the Linux suite.
werror=OFF
case "${QUOB_CI:-}${CI:-}" in *true* | *1* | *yes*) werror=ON ;; esac
jobs="${QUOB_JOBS:-$(nproc)}"
started=$SECONDS
cmake --preset windows-cross -DQUOB_WERROR="$werror" >/dev/null
cmake --build --preset windows-cross -j "$jobs"
ctest --preset windows-cross -j "$jobs"
echo "windows cross suite: $((SECONDS - started)) s"
