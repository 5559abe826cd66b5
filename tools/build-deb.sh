#!/usr/bin/env bash
# Builds the Debian packages from this tree as a distribution does, with dpkg-buildpackage, and
# moves what it made from the parent folder into build-deb/ (or the folder given). Installs the
# Build-Depends first when some are missing, as root or through sudo.
#
#   DEB_BUILD_OPTIONS=nocheck tools/build-deb.sh      skip the suite (noopt, nostrip, parallel=N too)
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$tree/build-deb}")
cd "$tree"
source tools/setup.sh

if ! command -v dpkg-checkbuilddeps >/dev/null || ! dpkg-checkbuilddeps 2>/dev/null; then
    if ! quob_find_root; then
        dpkg-checkbuilddeps
        exit 1
    fi
    quob_apt_get update -qq
    quob_apt_get install -y -qq --no-install-recommends dpkg-dev
    quob_apt_get build-dep -y -qq ./
fi

dpkg-buildpackage -us -uc -b
version=$(dpkg-parsechangelog -S Version)
changes=../quob_${version}_$(dpkg-architecture -q DEB_HOST_ARCH).changes
mkdir -p "$out"
# The .changes names every file it came with, in its Files section.
for file in $(sed -n '/^Files:/,/^[^ ]/s/^ .* //p' "$changes") "$changes"; do
    mv -f "../$(basename "$file")" "$out/"
done
ls "$out"/*.deb
