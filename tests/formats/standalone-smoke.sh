#!/usr/bin/env bash
# Starts the Standalone app on a virtual display and checks that it comes up
# and keeps running (its window holds the plug-in's editor) until it is closed.
set -uo pipefail
app="$1"
timeout 4 xvfb-run -a "$app" > /dev/null 2>&1
status=$?
if [ $status -eq 124 ]; then
    echo "standalone: still running after 4 s, as expected"
    exit 0
fi
echo "standalone: exited early with status $status" >&2
exit 1
