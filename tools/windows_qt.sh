#!/usr/bin/env bash
# Builds Qt (Core, Gui, Widgets, Test and the windows, offscreen and minimal platforms) for 64-bit
# Windows from Debian's own qt6-base source, once, into a cache folder outside the clone, and
# reuses it while nothing it was made from has changed. Shared libraries, so that the LGPL
# libraries stay replaceable beside the programs.
#
#   tools/windows_qt.sh            build it unless the cache has it; the last line is its prefix
#   tools/windows_qt.sh --prefix   print the cached prefix, or fail when it is not there (no build)
#
#   QUOB_WINDOWS_QT_CACHE=DIR   where the builds are kept (/var/cache/quob/windows-qt as root,
#                               else ${XDG_CACHE_HOME:-~/.cache}/quob/windows-qt)
#   QUOB_JOBS=N                 parallel compile jobs (every core)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd -P)"
toolchain="$here/cmake/mingw-w64-x86_64-compilers.cmake"

QUOB_WINDOWS_QT_PACKAGES=(
    cmake ninja-build dpkg-dev xz-utils perl
    g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools
)
# The host Qt's moc, rcc and uic build the target Qt, so both come from the same source version.
QUOB_HOST_QT_PACKAGE=qt6-base-dev-tools

if [ "$(id -u)" -eq 0 ]; then
    default_cache=/var/cache/quob/windows-qt
else
    default_cache="${XDG_CACHE_HOME:-$HOME/.cache}/quob/windows-qt"
fi
cache="${QUOB_WINDOWS_QT_CACHE:-$default_cache}"

package_version() {
    dpkg-query -W -f='${Version}' "$1" 2>/dev/null
}

# Everything the build is made from: a change in any of them is a new folder.
cache_key() {
    local source_version inputs
    source_version="$(dpkg-query -W -f='${source:Version}' "$QUOB_HOST_QT_PACKAGE" 2>/dev/null)" ||
        return 1
    inputs="qt6-base=$source_version"
    local pkg
    for pkg in g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix-runtime \
        mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 "$QUOB_HOST_QT_PACKAGE"; do
        inputs+=" $pkg=$(package_version "$pkg")"
    done
    inputs+=" $(cat "$0" "$toolchain" | sha256sum | cut -c1-16)"
    echo "qt-${source_version//[^A-Za-z0-9.]/_}-$(echo "$inputs" | sha256sum | cut -c1-12)"
}

print_prefix() {
    local key
    key="$(cache_key)" || return 1
    [ -f "$cache/$key/.complete" ] || return 1
    echo "$cache/$key"
}

if [ "${1:-}" = --prefix ]; then
    print_prefix
    exit
fi

install_missing() {
    local missing=() pkg
    for pkg in "${QUOB_WINDOWS_QT_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local as_root=()
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 \
        install -y --no-install-recommends "${missing[@]}"
}

# Fetches the source package through apt with a configuration of its own (a deb-src entry, the
# lists and the caches in $1), so that the system's sources and lists stay as they are.
fetch_source() {
    local work="$1" version="$2"
    local apt="$work/apt"
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    : >"$apt/sources.list"
    cat >"$apt/sources.list.d/qt-source.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    local options=(
        -o Dir::Etc::SourceList="$apt/sources.list"
        -o Dir::Etc::SourceParts="$apt/sources.list.d"
        -o Dir::State::Lists="$apt/lists"
        -o Dir::Cache="$apt/cache"
        -o Debug::NoLocking=true
    )
    # apt fetches as its own user, who cannot write into a folder of root's making.
    [ "$(id -u)" -eq 0 ] && options+=(-o APT::Sandbox::User=root)
    apt-get "${options[@]}" update >/dev/null
    (cd "$work" && apt-get "${options[@]}" source --download-only "qt6-base=$version" >/dev/null)
    local dsc
    dsc="$(ls "$work"/qt6-base_*.dsc)"
    dpkg-source -x "$dsc" "$work/src" >/dev/null
}

build_qt() {
    local key="$1"
    local source_version
    source_version="$(dpkg-query -W -f='${source:Version}' "$QUOB_HOST_QT_PACKAGE")"
    local work
    work="$(mktemp -d "$cache/$key.partial.XXXXXX")"
    # A build that stops half-way leaves nothing that looks like a cache.
    trap 'rm -rf "$work"' EXIT
    echo "Building Qt $source_version for Windows into $cache/$key (once; it takes a while)"
    local started=$SECONDS
    fetch_source "$work" "$source_version"
    cmake -S "$work/src" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$work/prefix" \
        -DBUILD_SHARED_LIBS=ON \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DINPUT_opengl=no \
        -DFEATURE_direct2d1_1=OFF \
        -DFEATURE_tabletevent=OFF \
        -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF \
        -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF -DFEATURE_vulkan=OFF -DFEATURE_jpeg=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
        >"$work/build.log" 2>&1 || {
        tail -n 40 "$work/build.log" >&2
        return 1
    }
    # Qt's own warnings run to thousands of lines: only a failure shows the log's end.
    cmake --build "$work/build" -j "${QUOB_JOBS:-$(nproc)}" >>"$work/build.log" 2>&1 || {
        grep -m 20 -B 5 'error:' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2
        return 1
    }
    cmake --install "$work/build" >/dev/null
    echo "$source_version" >"$work/prefix/.complete"
    mv "$work/prefix" "$cache/$key"
    rm -rf "$work"
    trap - EXIT
    echo "Qt for Windows built in $((SECONDS - started)) s"
}

install_missing
mkdir -p "$cache"
key="$(cache_key)"
# One build at a time: a second run waits, then finds the first one's result.
exec 9>"$cache/.lock"
flock 9
if [ ! -f "$cache/$key/.complete" ]; then
    # Under the lock no other build runs: what a killed one left half-made goes.
    rm -rf "${cache:?}/$key" "$cache"/*.partial.*
    build_qt "$key"
else
    echo "Qt for Windows: cached in $cache/$key"
fi
echo "$cache/$key"
