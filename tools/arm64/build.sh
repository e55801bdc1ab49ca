#!/usr/bin/env bash
# Cross-builds the Linux arm64 deliverables (the VST3 and LV2 bundles, the
# CLAP plug-in, the standalone application, the render tool and the Debian
# package) and their tests, which run under qemu-user, into build-arm64.
# Expects the Linux build in build/ (its render tool makes the x86-64 render
# the arm64 one is held to, its quorvel-lv2-turtle describes the LV2 bundle).
# Debian's arm64 lv2apply, which cannot be installed beside the machine's own,
# is unpacked into build-arm64/lilv-utils for the tests.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_AAX=OFF -DQUORVEL_BUILD_BENCH=OFF \
    -DQUORVEL_NATIVE_RENDER_TOOL="$PWD/build/quorvel-render" \
    -DQUORVEL_NATIVE_LV2_TURTLE="$PWD/build/quorvel-lv2-turtle" \
    -DQUORVEL_NATIVE_LV2_MODGUI="$PWD/build/quorvel-lv2-modgui" \
    -DQUORVEL_NATIVE_VST3_PRESETS="$PWD/build/quorvel-vst3-presets" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5
cmake --build build-arm64
if [ ! -x build-arm64/lilv-utils/usr/bin/lv2apply ]; then
    download=$(mktemp -d)
    chmod 755 "$download" # apt fetches as its own user
    (cd "$download" && apt-get download -q lilv-utils:arm64 > /dev/null)
    dpkg-deb -x "$download"/lilv-utils_*_arm64.deb build-arm64/lilv-utils
    rm -rf "$download"
fi
