#!/usr/bin/env bash
# Runs a cross-built Windows test program under Wine, in a Wine prefix of its
# own inside the build tree, on a virtual display of its own, or on the
# caller's virtual display with QUORVEL_WINE_KEEP_DISPLAY=1 (programs that
# outlive their parent, like an uninstaller, need the display to stay).
set -euo pipefail
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEPREFIX="${QUORVEL_WINEPREFIX:-$PWD/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
display=(xvfb-run -a)
[ "${QUORVEL_WINE_KEEP_DISPLAY:-0}" != 1 ] || display=()
if [ ! -d "$WINEPREFIX/drive_c" ]; then
    "${display[@]}" "$wine" wineboot --init > /dev/null 2>&1 || true
fi
exec "${display[@]}" "$wine" "$@"
