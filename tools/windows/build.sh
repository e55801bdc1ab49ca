#!/usr/bin/env bash
# Cross-builds the Windows x64 deliverables (BRASK Quorvel.vst3, .clap and
# BRASK Quorvel.aaxdll) and their Wine-run tests into build-win. Expects the
# Linux build in build/ (its render tool makes the tests' reference).
set -euo pipefail
cd "$(dirname "$0")/../.."

# The static libraries are kept outside the tree, so that fresh clones (CI)
# reuse them; bump the suffix when image-libs.sh changes what it makes.
deps="${QUORVEL_WINDOWS_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/windows-deps-1}"
tools/image-libs.sh "$deps" cmake/mingw-w64-x86_64.cmake
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WINDOWS_DEPS="$deps" -DQUORVEL_BUILD_BENCH=OFF \
    -DQUORVEL_NATIVE_RENDER_TOOL="$PWD/build/quorvel-render" \
    -DQUORVEL_NATIVE_VST3_PRESETS="$PWD/build/quorvel-vst3-presets" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5
cmake --build build-win
