#!/usr/bin/env bash
# Runs a cross-built Windows test program under Wine, in a Wine prefix of its
# own inside the build tree, on a virtual display.
set -euo pipefail
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEPREFIX="${QUORVEL_WINEPREFIX:-$PWD/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -d "$WINEPREFIX/drive_c" ]; then
    xvfb-run -a "$wine" wineboot --init > /dev/null 2>&1 || true
fi
exec xvfb-run -a "$wine" "$@"
