#!/usr/bin/env bash
# Quorvel in a real Qtractor session, as a user runs it: an audio track with
# a clip and the plug-in (CLAP or LV2) holding saved settings, exported
# through Qtractor's own menu (freewheeling, so the result does not depend on
# the machine's load) and compared with the render tool sample for sample.
# Then HQ is switched in the plug-in's editor: Qtractor must keep the
# plug-in active and processing, and the saved session must hold the new
# setting; reopened, the session plays HQ with the delay compensated. A CLAP
# host takes a new latency only when it restarts the plug-in, so there the
# switch is heard from the reopening on; an LV2 plug-in reports it in the
# same run, so there it is heard at once. For LV2, a session of the earlier
# release follows: it plays as saved, and the editor opened once brings the
# host's controls to it.
#
#   qtractor-session-check.sh clap CLAP-FILE RENDER-TOOL REFERENCE-FOLDER
#   qtractor-session-check.sh lv2 BUNDLE-FOLDER RENDER-TOOL REFERENCE-FOLDER
#
# The reference folder is make-reference.sh's. Qtractor runs headless
# (qtractor-headless.sh); xdotool drives its windows at the positions its
# dialogs have on Debian 12's Qtractor 0.9.31.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
format=$1
plugin=$(realpath "$2")
render=$(realpath "$3")
reference=$(realpath "$4")
if [ "$format" = lv2 ]; then
    # Qtractor finds the bundle on the LV2 path and the plug-in by its URI.
    export LV2_PATH="$(dirname "$plugin"):/usr/lib/lv2"
    plugin=${QUORVEL_LV2_URI:?}
fi

fail() {
    echo "qtractor session check: $*" >&2
    [ ! -s "${work:-}/qtractor.log" ] || tail -n 20 "$work/qtractor.log" >&2
    exit 1
}
for tool in qtractor jackd xdotool python3 gcc; do
    command -v "$tool" >/dev/null || fail "no $tool (tools/setup-debian.sh installs it)"
done

work=$(mktemp -d)
session="$work/session"
mkdir -p "$session" "$work/home"
qtractor_pid=""
cleanup() {
    [ -z "$qtractor_pid" ] || kill "$qtractor_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    [ -n "${QUORVEL_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
# Qtractor's settings stay out of the user's home.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export QUORVEL_DISPLAY_FILE="$work/display"

cp "$reference/in.wav" "$session/in.wav"
"$render" -q "$session/in.wav" -o "$work/plain.wav" --load-state "$reference/settings-plain.state" \
    --block 512 >/dev/null
"$render" -q "$session/in.wav" -o "$work/hq.wav" --load-state "$reference/settings.state" \
    --block 512 >/dev/null

python3 "$here/session.py" write "$session/check.qtr" "$format" "$plugin" \
    "$reference/settings-plain.state"

window() { # window NAME-PATTERN [SECONDS]: waits for a window, prints its id
    local name=$1 tries=$((${2:-30} * 10)) id
    for _ in $(seq "$tries"); do
        id=$(xdotool search --name "$name" 2>/dev/null | tail -n 1) && [ -n "$id" ] && {
            echo "$id"
            return 0
        }
        sleep 0.1
    done
    fail "no window '$name' appeared"
}
origin() { # origin ID: prints "X Y" of a window's top left corner
    xdotool getwindowgeometry "$1" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }'
}
click() { # click X Y
    xdotool mousemove "$1" "$2" click 1
    sleep 0.4
}

# A pop-up menu of Qtractor's of the given size, once it is open: prints
# "X Y" of its top left corner.
popup() {
    local size=$1 at
    for _ in $(seq 50); do
        at=$(xwininfo -root -children | awk -v size="$size" \
            '$2 == "\"Qtractor\":" && $3 == "(\"qtractor\"" && index($5, size "+") == 1 \
             { split(substr($5, length(size) + 2), p, "+"); print p[1], p[2] }' | tail -n 1)
        [ -n "$at" ] && { echo "$at"; return 0; }
        sleep 0.1
    done
    fail "no $size menu opened"
}

main_x=0 main_y=0
start_qtractor() {
    rm -f "$QUORVEL_DISPLAY_FILE"
    "$here/qtractor-headless.sh" "$session/check.qtr" >"$work/qtractor.log" 2>&1 &
    qtractor_pid=$!
    for _ in $(seq 300); do
        [ -s "$QUORVEL_DISPLAY_FILE" ] && break
        sleep 0.1
    done
    [ -s "$QUORVEL_DISPLAY_FILE" ] || fail "Qtractor's display did not start"
    export DISPLAY
    DISPLAY=$(cat "$QUORVEL_DISPLAY_FILE")
    read -r main_x main_y < <(origin "$(window "check.qtr" 60)")
    sleep 2
    [ "${1:-}" = without-editor ] || open_editor
}

# The plug-in's editor, from its entry in the track's plug-in list.
open_editor() {
    xdotool mousemove $((main_x + 187)) $((main_y + 179)) click --repeat 2 --delay 80 1
    window "BRASK Quorvel - Track 1" 30 >/dev/null
    sleep 1
}

stop_qtractor() {
    kill "$qtractor_pid" 2>/dev/null || true
    wait "$qtractor_pid" 2>/dev/null || true
    qtractor_pid=""
}

save_session() {
    click $((main_x + 90)) $((main_y + 38))
    sleep 2
}

# Track > Export Tracks > Audio, as 32-bit float WAV of the Master bus.
export_audio() {
    local file=$1 x y
    click $((main_x + 98)) $((main_y + 8))
    read -r x y < <(popup 281x366)
    xdotool mousemove $((x + 70)) $((y + 330))
    read -r x y < <(popup 120x44)
    click $((x + 40)) $((y + 12))
    read -r x y < <(origin "$(window "Export Audio Tracks")")
    click $((x + 200)) $((y + 37))
    xdotool key ctrl+a
    xdotool type --delay 20 "$file"
    # The sample format: the first of the list, then the first "F...":
    # 32-bit float. (The dialog remembers the last one chosen.)
    click $((x + 175)) $((y + 92))
    xdotool key Escape
    sleep 0.3
    xdotool key Home f
    click $((x + 265)) $((y + 147))
    click $((x + 297)) $((y + 345))
    for _ in $(seq 300); do
        [ -s "$file" ] && ! xdotool search --name "Export Audio Tracks" >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 1
    [ -s "$file" ] || fail "Qtractor exported nothing to $file"
}

same() { # same EXPORTED REFERENCE WHAT [SETTLE]
    python3 "$here/session.py" compare "$1" "$2" "${4:-0}" ||
        fail "$3: the export differs from the render tool"
    echo "qtractor session check: $3: the export equals the render tool"
}

start_qtractor
export_audio "$work/plain-export.wav"
same "$work/plain-export.wav" "$work/plain.wav" "HQ off"

# HQ on in the editor, while the session runs. The pointer rests over the
# editor first: a window just embedded may take the first press it sees as
# the pointer's arrival.
editor=$(window "BRASK Quorvel - Track 1")
read -r x y < <(origin "$editor")
xdotool mousemove $((x + 100)) $((y + 300))
sleep 0.5
xdotool mousemove $((x + 173)) $((y + 389))
sleep 0.5
click $((x + 173)) $((y + 389))
sleep 2
save_session
python3 "$here/session.py" check "$session/check.qtr" || fail "the saved session after the HQ switch"
echo "qtractor session check: after the HQ switch the plug-in is active and the session holds HQ on"
export_audio "$work/held-export.wav"
if [ "$format" = clap ]; then
    same "$work/held-export.wav" "$work/plain.wav" "HQ switched while running (it waits for the next activation)"
else
    same "$work/held-export.wav" "$work/hq.wav" "HQ switched while running, latency compensated" 147
fi
stop_qtractor

start_qtractor
export_audio "$work/hq-export.wav"
# Qtractor fades the first period in before the plug-in; the HQ filters
# carry that fade on for up to three times their delay of 49 samples.
same "$work/hq-export.wav" "$work/hq.wav" "reopened with HQ on, latency compensated" 147
stop_qtractor

if [ "$format" = lv2 ]; then
    # A session of the earlier release, whose settings are in the plug-in's
    # state alone. Qtractor 0.9.31 offers no port-change requests: until the
    # editor opens, its controls hold the defaults while the plug-in plays
    # the session's settings; the opened editor sets them to what plays.
    "$render" -q "$session/in.wav" -o "$work/earlier.wav" --set clip=12 --set clipCurve=100 \
        --set quality=on --set input=-3.5 --set output=2.25 --block 512 >/dev/null
    python3 "$here/session.py" write-earlier "$session/check.qtr" "$plugin" \
        "$here/../fixtures/juce-era-session.ttl"
    start_qtractor without-editor
    export_audio "$work/earlier-export.wav"
    same "$work/earlier-export.wav" "$work/earlier.wav" "the earlier release's session" 147
    open_editor
    save_session
    held=$(python3 "$here/session.py" ports "$session/check.qtr" | paste -sd, -)
    [ "$held" = "Quality 1,Input Gain -3.5,Output Gain 2.25,Clip 12,Clip Curve 100,Clip Bypass 0,Enabled 1" ] ||
        fail "the earlier release's session, saved with the editor open, holds $held"
    echo "qtractor session check: with the editor opened once, the session holds $held"
    stop_qtractor
    # Saved so, the session's ports and state agree: reopened, it plays the same.
    start_qtractor without-editor
    export_audio "$work/resaved-export.wav"
    same "$work/resaved-export.wav" "$work/earlier.wav" "the earlier release's session saved again" 147
    stop_qtractor
fi
echo "qtractor session check: passed"
