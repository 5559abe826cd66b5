#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
quob_install_missing
quob_build
if [ -x build/bin/quob-gui ]; then
    exec build/bin/quob-gui "$@"
fi
exec build/bin/quob --help
