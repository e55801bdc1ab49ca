#!/usr/bin/env bash
# The Standalone app on JACK, as a Linux musician runs it: against a private
# JACK server (dummy driver) it opens its JACK device, set in its settings
# file as its audio settings dialog stores it, and appears with its ports
# connected to the system's; JACK's metronome played into it comes out as the
# render tool makes it from the same recorded signal, sample for sample.
#   standalone-jack-check.sh APP RENDER-TOOL
set -euo pipefail
if [ -z "${QUORVEL_ON_VIRTUAL_DISPLAY:-}" ]; then
    exec env QUORVEL_ON_VIRTUAL_DISPLAY=1 xvfb-run -a bash "$0" "$@"
fi
app=$1
render=$2
name=${QUORVEL_PRODUCT_NAME:?}

fail() { echo "standalone on JACK: $*" >&2; exit 1; }
work=$(mktemp -d)
pids=()
cleanup() {
    # The clients first, then the server, so that JACK can let them go.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2> /dev/null || true
        wait "${pids[i]}" 2> /dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

export JACK_DEFAULT_SERVER="quorvel-standalone-$$"
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$work/home/.config"
cat > "$work/home/.config/$name.settings" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
SETTINGS
HOME="$work/home" "$app" > "$work/app.log" 2>&1 &
pids+=($!)
for _ in $(seq 80); do
    jack_lsp -c 2> /dev/null | grep -qx "   $name:in_1" && break
    sleep 0.25
done
connections=$(jack_lsp -c)
grep -A1 -x "system:capture_1" <<< "$connections" | grep -qx "   $name:in_1" ||
    { cat "$work/app.log"; fail "no JACK client of its own connected to the system's ports: $connections"; }
echo "standalone: a JACK client ($name:in_1, in_2, out_1, out_2) connected to the system's ports"

jack_metro -b 240 -A 0.9 -f 700 -D 100 -n metro > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp | grep -qx "metro:240_bpm" && break; sleep 0.1; done
jack_disconnect system:capture_1 "$name:in_1"
jack_connect metro:240_bpm "$name:in_1"
# One recording of both ends, so each sample out lines up with its sample in.
jack_rec -f "$work/recorded.wav" -d 2 -b 32 metro:240_bpm "$name:out_1" > /dev/null 2>&1
"$render" -q "$work/recorded.wav" -o "$work/rendered.wav" > /dev/null
python3 - "$work/recorded.wav" "$work/rendered.wav" <<'COMPARE'
import struct, sys, wave
recording = wave.open(sys.argv[1])
frames = recording.getnframes()
recorded = struct.unpack(f"<{2 * frames}i", recording.readframes(frames))
data = open(sys.argv[2], "rb").read()
at = 12
while struct.unpack_from("<4s", data, at)[0] != b"data":
    at += 8 + struct.unpack_from("<I", data, at + 4)[0]
rendered = struct.unpack_from(f"<{2 * frames}f", data, at + 8)
played, out = recorded[0::2], [sample / 2**31 for sample in recorded[1::2]]
worst = max(abs(a - b) for a, b in zip(rendered[0::2], out))
changed = max(abs(a / 2**31 - b) for a, b in zip(played, out))
if sum(1 for sample in played if sample) < frames // 10 or changed == 0:
    sys.exit("standalone on JACK: the metronome did not pass through it")
if worst > 2**-30:
    sys.exit(f"standalone on JACK: its output differs from the render tool's by up to {worst:.3g}")
print("standalone: JACK's metronome comes out of it as the render tool renders it")
COMPARE
