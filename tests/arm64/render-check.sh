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
    *.wav) python3 - "$arm64/$file" "$x86_64/$file" <<'PY' ;;
import math, struct, sys

def samples(path):
    data = open(path, "rb").read()
    at = 12
    while at + 8 <= len(data):
        kind, size = struct.unpack_from("<4sI", data, at)
        if kind == b"data":
            body = data[at + 8:at + 8 + size]
            return struct.unpack("<%df" % (len(body) // 4), body)
        at += 8 + size + (size & 1)
    sys.exit(f"{path}: no data chunk")

a, b = samples(sys.argv[1]), samples(sys.argv[2])
if len(a) != len(b):
    sys.exit(f"{sys.argv[1]}: {len(a)} samples, the x86-64 render {len(b)}")
diffs = [abs(x - y) for x, y in zip(a, b) if x != y]
worst = max(diffs)
print(f"{sys.argv[1]}: {len(diffs)} of {len(a)} samples differ, "
      f"by at most {worst:.3g} ({20 * math.log10(worst):.1f} dBFS)")
PY
    *) echo "$file: differs"; diff "$arm64/$file" "$x86_64/$file" || true ;;
    esac
done
exit $status
