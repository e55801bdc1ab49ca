#!/usr/bin/env bash
# Builds static libjpeg and libpng, which Debian's JUCE expects from the
# system, from Debian's own source packages into PREFIX, as position-
# independent code: Debian ships no mingw build, and its own static
# archives for x86-64 cannot go into a shared object (each reaches glibc's
# stderr directly).
#   image-libs.sh PREFIX [CMAKE-TOOLCHAIN-FILE]
set -euo pipefail
prefix=$(realpath -m "$1")
toolchain=()
[ -z "${2:-}" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE="$(realpath "$2")")

if [ -f "$prefix/.complete" ]; then
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source -qq libjpeg-turbo libpng1.6 > /dev/null 2>&1) ||
    { echo "image-libs: cannot fetch Debian's libjpeg-turbo and libpng1.6 sources (deb-src missing?)" >&2; exit 1; }

jpeg=$(find "$work" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
png=$(find "$work" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)

common=("${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
cmake -S "$jpeg" -B "$work/jpeg-build" -G Ninja "${common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF > "$work/jpeg.log"
cmake --build "$work/jpeg-build" --target install > "$work/jpeg-build.log"
# JUCE includes libjpeg's internal header too.
cp "$jpeg/jpegint.h" "$prefix/include/"
# JUCE includes libjpeg inside a namespace from C++: the Windows guard around
# the boolean typedef must not hide it there.
sed -i 's/#ifndef __RPCNDR_H__/#if !defined(__RPCNDR_H__) || defined(__cplusplus)/' "$prefix/include/jconfig.h" || true

cmake -S "$png" -B "$work/png-build" -G Ninja "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF > "$work/png.log"
cmake --build "$work/png-build" --target install > "$work/png-build.log"

touch "$prefix/.complete"
echo "image-libs: static libjpeg and libpng in $prefix"
