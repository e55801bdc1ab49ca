#!/usr/bin/env bash
# Runs Qtractor as a user would, on a machine with neither a sound card nor a
# screen: JACK with its dummy driver, a virtual display, and a preloaded
# ALSA sequencer without MIDI (Qtractor starts no engine without one, and
# these machines have no /dev/snd). The arguments go to Qtractor (a session
# file, say); everything started here stops with it.
#
#   qtractor-headless.sh [QTRACTOR-ARGUMENTS...]
#
# The virtual display is the first free one; its name (":N") is written to
# the file QUORVEL_DISPLAY_FILE names, if any, once it accepts clients. The
# rate is 48 kHz in periods of 1024 frames.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

gcc -shared -fPIC -O2 -o "$work/alsa-seq-shim.so" "$here/alsa-seq-shim.c"

# Xvfb picks a free display and names it on the descriptor once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "qtractor-headless: no virtual display" >&2; cat "$work/xvfb.log" >&2; exit 1; }
display=":$(head -n 1 "$work/display")"
JACK_NO_AUDIO_RESERVATION=1 jackd --no-realtime -d dummy -r 48000 -p 1024 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    jack_lsp >/dev/null 2>&1 && break
    sleep 0.1
done
jack_lsp >/dev/null 2>&1 || { echo "qtractor-headless: JACK did not start" >&2; cat "$work/jackd.log" >&2; exit 1; }

[ -z "${QUORVEL_DISPLAY_FILE:-}" ] || echo "$display" >"$QUORVEL_DISPLAY_FILE"
DISPLAY=$display LD_PRELOAD="$work/alsa-seq-shim.so" qtractor "$@"
