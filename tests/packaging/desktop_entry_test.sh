#!/usr/bin/env bash
# The launcher is a valid desktop entry. Exits 77 (skipped) without desktop-file-validate.
set -euo pipefail
if ! command -v desktop-file-validate >/dev/null; then
    echo "desktop-file-validate is not installed (package desktop-file-utils)"
    exit 77
fi
output=$(desktop-file-validate "$1" 2>&1)
[ -z "$output" ] || { echo "$output"; exit 1; }
