#!/usr/bin/env bash
# Starts the Standalone app on a virtual display of its own and checks that
# its window (which holds the plug-in's editor) comes up and that the app
# keeps running until it is closed. A cross-built app runs through the
# emulator in QUORVEL_EMULATOR (a command and its arguments).
#   standalone-smoke.sh APP
set -uo pipefail
if [ -z "${QUORVEL_ON_VIRTUAL_DISPLAY:-}" ]; then
    exec env QUORVEL_ON_VIRTUAL_DISPLAY=1 xvfb-run -a bash "$0" "$@"
fi
app="$1"
read -ra emulator <<< "${QUORVEL_EMULATOR:-}"
# The app looks for a JACK server as it starts, and JACK keeps a metadata
# store per user in /dev/shm: one made by another architecture's JACK (an
# emulated app's) is one this machine's JACK clients cannot open. Made here,
# it goes again.
jack_store=/dev/shm/jack_db-$(id -u)
if [ ${#emulator[@]} -gt 0 ] && [ ! -e "$jack_store" ]; then
    trap 'rm -rf "$jack_store"' EXIT
fi

"${emulator[@]}" "$app" > /dev/null 2>&1 &
pid=$!
for _ in $(seq 60); do
    kill -0 "$pid" 2> /dev/null || { wait "$pid"; echo "standalone: exited early with status $?" >&2; exit 1; }
    xdotool search --onlyvisible --pid "$pid" > /dev/null 2>&1 && break
    sleep 0.5
done
xdotool search --onlyvisible --pid "$pid" > /dev/null 2>&1 || { kill "$pid"; echo "standalone: no window after 30 s" >&2; exit 1; }
sleep 2
kill -0 "$pid" 2> /dev/null || { wait "$pid"; echo "standalone: exited after showing its window, status $?" >&2; exit 1; }
kill "$pid"
wait "$pid" 2> /dev/null
echo "standalone: its window came up and it kept running"
