#!/usr/bin/env bash
# The AppStream description validates without a single remark, pedantic ones included (network
# checks left out). Exits 77 (skipped) when appstreamcli is not installed.
set -uo pipefail
if ! command -v appstreamcli >/dev/null; then
    echo "appstreamcli is not installed (package appstream)"
    exit 77
fi
output=$(appstreamcli validate --no-net --pedantic --no-color "$1" 2>&1)
status=$?
echo "$output"
[ $status -eq 0 ] && ! grep -qE '^[EWIP]: ' <<<"$output"
