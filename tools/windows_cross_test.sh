#!/usr/bin/env bash
# Cross-builds the core, quob.exe, quob-gui.exe and their tests for 64-bit Windows (preset
# windows-cross) and runs the tests under wine. Installs mingw-w64, wine and NSIS first when they
# are missing (Debian 12), and builds the Qt for Windows once (tools/windows_qt.sh) when its
# cache has none.
set -euo pipefail
cd "$(dirname "$0")/.."

QUOB_CROSS_PACKAGES=(cmake ninja-build libgtest-dev g++-mingw-w64-x86-64-posix wine64 wine nsis
    qt6-translations-l10n fonts-dejavu-core)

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
tools/windows_qt.sh
qt_prefix="$(tools/windows_qt.sh --prefix)"
cmake --preset windows-cross -DQUOB_WERROR="$werror" -DQUOB_WINDOWS_QT_PREFIX="$qt_prefix" \
    -DQUOB_BUILD_GUI=ON >/dev/null
cmake --build --preset windows-cross -j "$jobs"

# One wine server for the whole run, in the build's own prefix: each program under wine then
# starts without bringing up a server of its own, and no other run's server is shared.
export WINEPREFIX="$PWD/build/windows-cross/wineprefix"
# A server of this prefix may still be running: the one the configure step's wineboot started
# lingers for some seconds, and a run that was stopped leaves its own. Either would make
# "wineserver -p" fail, and the suite would then run on servers that come and go.
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# Wine's own services start with the first program and live as long as the server: started here,
# they hold no test's output pipe open (which would keep ctest waiting for its end).
wine="$(sed -n 's/^QUOB_WINE:FILEPATH=//p' build/windows-cross/CMakeCache.txt)"
"${wine:-wine}" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
ctest --preset windows-cross -j "$jobs"
echo "windows cross suite: $((SECONDS - started)) s"
tools/windows_installer_test.sh
