#!/usr/bin/env bash
# Builds the Debian packages of the committed tree twice, in two folders of different depth, the
# second under another time zone, locale and umask, and compares every .deb byte for byte. Both
# builds take SOURCE_DATE_EPOCH from debian/changelog, as dpkg-buildpackage sets it.
#
#   tools/check-deb-reproducible.sh [WORK_FOLDER]    (a new folder under /tmp when none is given)
#   DEB_BUILD_OPTIONS    passed on; "nocheck" when unset, since the suite changes no byte
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-$(mktemp -d /tmp/quob-reproducible.XXXXXX)}")
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-nocheck} parallel=${QUOB_JOBS:-$(nproc)}"
git -C "$tree" diff --quiet HEAD || echo "note: uncommitted changes are not part of the check"

first=$work/one/quob
second=$work/a-second-folder/further-down/quob
for folder in "$first" "$second"; do
    rm -rf "$folder" && mkdir -p "$folder"
    git -C "$tree" archive HEAD | tar -x -C "$folder"
done
(cd "$first" && tools/build-deb.sh "$work/one.out" >"$work/one.log" 2>&1) ||
    { tail -n 30 "$work/one.log"; exit 1; }
(cd "$second" && umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 \
    tools/build-deb.sh "$work/two.out" >"$work/two.log" 2>&1) ||
    { tail -n 30 "$work/two.log"; exit 1; }

status=0
for deb in "$work/one.out"/*.deb; do
    name=$(basename "$deb")
    if cmp -s "$deb" "$work/two.out/$name"; then
        echo "same: $name ($(stat -c %s "$deb") bytes)"
    else
        echo "DIFFERENT: $name"
        if command -v diffoscope >/dev/null; then
            diffoscope "$deb" "$work/two.out/$name" | head -n 60 || true
        fi
        status=1
    fi
done
exit $status
