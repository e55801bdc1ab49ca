#!/usr/bin/env bash
# Cross-builds the Windows x64 deliverables (BRASK Quorvel.vst3 and
# BRASK Quorvel.aaxdll) and their Wine-run tests into build-win. Expects the
# Linux build in build/ (its render tool makes the tests' reference).
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/windows/build-deps.sh build-win-deps
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WINDOWS_DEPS="$PWD/build-win-deps" -DQUORVEL_BUILD_BENCH=OFF \
    -DQUORVEL_NATIVE_RENDER_TOOL="$PWD/build/quorvel-render" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5
cmake --build build-win
