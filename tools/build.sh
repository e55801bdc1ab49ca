#!/usr/bin/env bash
# Builds everything (all Linux plug-in formats, the render tool, tests and
# benchmark, the Windows x64 DLLs unless QUORVEL_SKIP_WINDOWS=1, and the Linux
# arm64 deliverables unless QUORVEL_SKIP_ARM64=1) and renders the built-in
# demo through the plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
if [ "${QUORVEL_SKIP_WINDOWS:-0}" != 1 ]; then
    tools/windows/build.sh
fi
if [ "${QUORVEL_SKIP_ARM64:-0}" != 1 ]; then
    tools/arm64/build.sh
fi
./build/quorvel-render -o build/quorvel-demo.wav
