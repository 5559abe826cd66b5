#!/usr/bin/env bash
# The newest entry of debian/changelog is this version, released on this date: the packages'
# version and SOURCE_DATE_EPOCH come from that entry.
# Usage: debian_changelog_test.sh CHANGELOG VERSION RELEASE_DATE
set -euo pipefail
changelog=$1
version=$2
release_date=$3

status=0
entry_version=$(sed -n '1s/^quob (\([^)]*\)) .*/\1/p' "$changelog")
if [ "$entry_version" != "$version" ]; then
    echo "$changelog starts with version '$entry_version', the project is $version"
    status=1
fi
entry_date=$(sed -n 's/^ -- .*>  //p' "$changelog" | head -n 1)
if [ "$(date -u -d "$entry_date" +%F 2>/dev/null)" != "$release_date" ]; then
    echo "$changelog dates its newest entry '$entry_date', the release is $release_date"
    status=1
fi
exit $status
