#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set); to run without one:" \
        "QT_QPA_PLATFORM=offscreen ./run.sh" >&2
    exit 1
fi
source tools/setup.sh
quob_install_missing
quob_build
exec build/bin/quob-gui "$@"
