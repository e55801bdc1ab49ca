#!/usr/bin/env bash
# Makes the reference that the host-format tests compare a plug-in binary
# with: an input signal, and the render tool's output and saved state for
# fixed settings, HQ on and (the "-plain" files) off, all in the folder given. The output is the raw stream
# (--keep-latency), as a plug-in gives it to its host. A cross-built tool runs
# through the emulator in QUORVEL_EMULATOR (a command and its arguments).
set -euo pipefail
tool="$1"
folder="$2"
read -ra emulator <<< "${QUORVEL_EMULATOR:-}"
render() { "${emulator[@]}" "$tool" -q "$@" > /dev/null; }
mkdir -p "$folder"
# The demo signal, 4 dB down and unclipped, serves as input.
render -o "$folder/in.wav" --set clipBypass=on --set input=-4
render "$folder/in.wav" -o "$folder/rendered.wav" --set clip=9 --set clipCurve=30 --set quality=on \
    --set output=-1.5 --block 512 --keep-latency --save-state "$folder/settings.state"
render "$folder/in.wav" -o "$folder/rendered-plain.wav" --set clip=9 --set clipCurve=30 \
    --set output=-1.5 --block 512 --keep-latency --save-state "$folder/settings-plain.state"
# The settings of the session an earlier release's LV2 build saved
# (tests/formats/fixtures/juce-era-session.ttl).
render "$folder/in.wav" -o "$folder/juce-era-settings.wav" --set quality=on --set input=-3.5 \
    --set output=2.25 --set clip=12 --set clipCurve=100 --block 512 --keep-latency
# Every factory preset, in the bank's order: its name in presets.txt, its
# render in preset-N.wav (N from 1).
"${emulator[@]}" "$tool" --list-presets | sed -E 's/ {2,}.*$//' > "$folder/presets.txt"
index=0
while IFS= read -r name; do
    index=$((index + 1))
    render "$folder/in.wav" -o "$folder/preset-$index.wav" --preset "$name" --block 512 --keep-latency
done < "$folder/presets.txt"
