#!/usr/bin/env bash
# Shared by run.sh and test.sh: install what is missing, then configure and build into build/.
#
#   QUOB_SKIP_INSTALL=1   trust that the packages are there (any distribution), install nothing
#   QUOB_BUILD_TYPE=...   build type of build/ (RelWithDebInfo)
#   QUOB_JOBS=N           parallel compile and test jobs (every core)
set -euo pipefail

# Debian 12 names of what every build needs.
QUOB_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev qt6-translations-l10n
    libgtest-dev libgmock-dev
    fontconfig fonts-dejavu-core
    locales
    appstream man-db groff-base desktop-file-utils
)
# Only CI builds the fuzz harnesses, which need clang and its libFuzzer runtime, and checks the
# Debian packages (whose Build-Depends tools/build-deb.sh installs) with lintian. Its tests as root
# mount a small ext4 with blocks reserved for root, and the window is shown on a virtual display
# where a session bus could be launched for it.
QUOB_CI_PACKAGES=(clang libclang-rt-14-dev lintian e2fsprogs xvfb dbus-x11)

# The locale whose decimal comma the tests check.
QUOB_TEST_LOCALE=ru_RU.UTF-8

quob_jobs() { echo "${QUOB_JOBS:-$(nproc)}"; }

# quob_has_package NAME: whether a machine without dpkg has what the Debian package NAME gives.
# A package without a probe here counts as missing there.
quob_has_package() {
    local lib
    case "$1" in
        cmake) command -v cmake ;;
        ninja-build) command -v ninja || command -v ninja-build ;;
        g++) command -v g++ ;;
        pkg-config) command -v pkg-config || command -v pkgconf ;;
        qt6-base-dev) compgen -G "/usr/lib*/cmake/Qt6Widgets" || compgen -G "/usr/lib*/*/cmake/Qt6Widgets" ;;
        libgl-dev) [ -e /usr/include/GL/gl.h ] ;;
        qt6-translations-l10n) compgen -G "/usr/share/qt6/translations/qtbase_ru.qm" ;;
        libgtest-dev) [ -e /usr/include/gtest/gtest.h ] ;;
        libgmock-dev) [ -e /usr/include/gmock/gmock.h ] ;;
        fontconfig) command -v fc-list ;;
        fonts-dejavu-core) fc-list 2>/dev/null | grep -qi dejavu ;;
        locales) command -v locale ;;
        appstream) command -v appstreamcli ;;
        man-db) command -v man ;;
        groff-base) command -v groff ;;
        desktop-file-utils) command -v desktop-file-validate ;;
        lintian) command -v lintian ;;
        clang) command -v clang++ ;;
        e2fsprogs) command -v mkfs.ext4 || [ -x /sbin/mkfs.ext4 ] || [ -x /usr/sbin/mkfs.ext4 ] ;;
        xvfb) command -v Xvfb ;;
        dbus-x11) command -v dbus-launch ;;
        libclang-rt-14-dev)
            for lib in /usr/lib*/clang/*/lib/*/libclang_rt.fuzzer*.a \
                /usr/lib*/llvm*/lib*/clang/*/lib/*/libclang_rt.fuzzer*.a; do
                [ -e "$lib" ] && return 0
            done
            return 1
            ;;
        *) return 1 ;;
    esac
} >/dev/null 2>&1

# Prints the wanted packages that are not installed, one per line.
quob_missing_packages() {
    local wanted=("${QUOB_PACKAGES[@]}") pkg
    [ "${QUOB_CI:-false}" = true ] && wanted+=("${QUOB_CI_PACKAGES[@]}")
    for pkg in "${wanted[@]}"; do
        if command -v dpkg-query >/dev/null; then
            dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
                echo "$pkg"
        else
            quob_has_package "$pkg" || echo "$pkg"
        fi
    done
}

# Sets QUOB_AS_ROOT to the prefix that runs a command as root (empty when we are root): sudo when
# it asks no password, or when there is a terminal to ask on. Fails when there is none.
quob_find_root() {
    QUOB_AS_ROOT=()
    [ "$(id -u)" -eq 0 ] && return 0
    command -v sudo >/dev/null || return 1
    if sudo -n true 2>/dev/null || [ -t 0 ]; then
        QUOB_AS_ROOT=(sudo)
    else
        return 1
    fi
}

quob_apt_get() {
    "${QUOB_AS_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -o DPkg::Lock::Timeout=600 "$@"
}

quob_has_test_locale() {
    locale -a 2>/dev/null | grep -qix "ru_RU.utf-\?8"
}

# Generates the test locale as root, or through sudo as the packages are installed; a missing
# locale only skips the test that needs it. locale-gen lives in /usr/sbin, which a user's PATH
# often lacks.
quob_generate_test_locale() {
    quob_has_test_locale && return 0
    local locale_gen skipped="note: no $QUOB_TEST_LOCALE locale, its test will be skipped"
    skipped+=" (as root: enable it in /etc/locale.gen and run locale-gen)"
    locale_gen=$(PATH="$PATH:/usr/sbin:/sbin" command -v locale-gen) || locale_gen=
    if [ -z "$locale_gen" ] || [ ! -f /etc/locale.gen ] || ! quob_find_root; then
        echo "$skipped"
        return 0
    fi
    echo "Generating the $QUOB_TEST_LOCALE locale"
    # A sudo that refuses (no right to it, a wrong password) only skips the test, too.
    local enabled=true
    if grep -q "^# *$QUOB_TEST_LOCALE UTF-8" /etc/locale.gen; then
        "${QUOB_AS_ROOT[@]}" sed -i "s/^# *\($QUOB_TEST_LOCALE UTF-8\)/\1/" /etc/locale.gen ||
            enabled=false
    elif ! grep -q "^$QUOB_TEST_LOCALE UTF-8" /etc/locale.gen; then
        echo "$QUOB_TEST_LOCALE UTF-8" | "${QUOB_AS_ROOT[@]}" tee -a /etc/locale.gen >/dev/null ||
            enabled=false
    fi
    if [ "$enabled" = false ] || ! "${QUOB_AS_ROOT[@]}" "$locale_gen" >/dev/null; then
        echo "$skipped"
    fi
}

quob_install_missing() {
    [ "${QUOB_SKIP_INSTALL:-0}" = 1 ] && return 0
    local missing
    mapfile -t missing < <(quob_missing_packages)
    if [ ${#missing[@]} -ne 0 ]; then
        local list="${missing[*]}"
        if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
            echo "Missing, by their Debian 12 names: $list. Install your system's packages for" \
                "them, then run again with QUOB_SKIP_INSTALL=1 to skip this check." >&2
            return 1
        fi
        local advice="As root, run: apt-get update && apt-get install -y --no-install-recommends $list"
        advice+=" (or set QUOB_SKIP_INSTALL=1 to build with what is there)"
        if ! quob_find_root; then
            echo "Missing: $list. $advice" >&2
            return 1
        fi
        echo "Installing: $list"
        if ! quob_apt_get update || ! quob_apt_get install -y --no-install-recommends "${missing[@]}"; then
            echo "Could not install: $list. $advice" >&2
            return 1
        fi
    fi
    quob_generate_test_locale
}

# quob_fresh_build_dir DIR: empties DIR when its cache comes from another source folder, another
# generator or a compiler that is gone, all of which make CMake refuse or misbuild. Folders inside
# it with a cache of their own (the presets' builds) stay: each is checked when it is used.
quob_fresh_build_dir() {
    local dir="$1"
    local cache="$dir/CMakeCache.txt"
    [ -f "$cache" ] || return 0
    local home generator compiler reason=""
    home="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")"
    generator="$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")"
    compiler="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")"
    if [ ! -d "$home" ] || [ "$(cd "$home" && pwd -P)" != "$(pwd -P)" ]; then
        reason="configured for ${home:-an unknown source folder}"
    elif [ "$generator" != Ninja ]; then
        reason="made with the generator \"$generator\""
    elif [ -n "$compiler" ] && ! command -v "$compiler" >/dev/null; then
        reason="made with $compiler, which is gone"
    fi
    [ -z "$reason" ] && return 0
    echo "$dir/ was $reason: starting it afresh"
    local entry
    for entry in "$dir"/* "$dir"/.[!.]*; do
        [ -e "$entry" ] || continue
        [ -f "$entry/CMakeCache.txt" ] && continue
        rm -rf "$entry"
    done
}

# quob_build [CMAKE_OPTION...]: configures and builds build/ with Ninja.
quob_build() {
    local build_type="${QUOB_BUILD_TYPE:-RelWithDebInfo}"
    quob_fresh_build_dir build
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "$@" >/dev/null
    cmake --build build -j "$(quob_jobs)"
}
