#!/usr/bin/env bash
# Holds the arm64 render tool to the x86-64 one: the reference renders (HQ on
# and off) and saved states, made from the same input and settings by both,
# must be the same bytes. A difference is reported with how many samples
# differ and by how much.
#   render-check.sh X86_64-RENDER-TOOL ARM64-REFERENCE-FOLDER X86_64-FOLDER
set -euo pipefail
native=$1
arm64=$2
x86_64=$3
bash "$(dirname "$0")/../formats/make-reference.sh" "$native" "$x86_64"

status=0
for file in in.wav rendered.wav rendered-plain.wav settings.state settings-plain.state \
    juce-era-settings.wav; do
    if cmp -s "$arm64/$file" "$x86_64/$file"; then
        echo "$file: identical"
        continue
    fi
    status=1
    case $file in
    *.wav) python3 "$(dirname "$0")/../formats/float-wav-diff.py" "$arm64/$file" "$x86_64/$file" || true ;;
    *) echo "$file: differs"; diff "$arm64/$file" "$x86_64/$file" || true ;;
    esac
done
exit $status
