#!/usr/bin/env bash
# Builds the Debian package into build-deb/ (or the folder given): a Release build of the
# programs with the distribution's hardening flags (dpkg-buildflags), then cpack.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}

export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
# CMake reads CXXFLAGS and LDFLAGS, but not CPPFLAGS (where _FORTIFY_SOURCE is).
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS

cmake --fresh -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF
cmake --build "$build"
(cd "$build" && cpack -G DEB)
ls "$build"/quob_*.deb
