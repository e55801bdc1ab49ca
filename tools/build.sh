#!/usr/bin/env bash
# Builds everything (all plug-in formats, the render tool, tests and benchmark)
# and renders the built-in demo through the plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
./build/quorvel-render -o build/quorvel-demo.wav
