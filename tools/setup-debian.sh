#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmark need.
# Safe to run again; it only installs what is missing. With
# QUORVEL_SKIP_WINDOWS=1 the Windows cross-build's tools are left out, with
# QUORVEL_SKIP_ARM64=1 the arm64 cross-build's tools and libraries.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  juce-modules-source juce-tools lv2-dev
  libasound2-dev libjack-jackd2-dev libfreetype-dev libbrotli-dev libpng-dev libjpeg-dev
  zlib1g-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev
  libxcursor-dev libgl-dev libebur128-dev libsndfile1-dev libsoxr-dev libcli11-dev qtractor
  jackd2 xdotool x11-utils flac vorbis-tools debootstrap bubblewrap zstd
  libgtest-dev libgmock-dev libbenchmark-dev
  lilv-utils liblilv-dev jalv sordi xvfb xauth dpkg-dev file
  clang libclang-rt-14-dev
  chromium python3-pystache
)

windows_packages=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev wine64 python3-pefile nsis
)
if [ "${QUORVEL_SKIP_WINDOWS:-0}" != 1 ]; then
  packages+=("${windows_packages[@]}")
fi

# The arm64 build links Debian's own arm64 libraries, installed beside the
# machine's (multiarch); its programs run under qemu-user.
arm64_packages=(crossbuild-essential-arm64 qemu-user)
arm64_libraries=(
  pkgconf libasound2-dev libjack-jackd2-dev libfreetype-dev libbrotli-dev libfontconfig1-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev libjpeg-dev
  libpng-dev zlib1g-dev libebur128-dev libsndfile1-dev libsoxr-dev liblilv-dev
)
if [ "${QUORVEL_SKIP_ARM64:-0}" != 1 ]; then
  packages+=("${arm64_packages[@]}" "${arm64_libraries[@]/%/:arm64}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# Every build compiles libjpeg and libpng from Debian's own source packages
# (tools/image-libs.sh), which needs the source index. Its address comes from the
# machine's own apt sources (deb822 or one-line), so a mirror or a local proxy
# keeps being used.
. "$(dirname "$0")/apt-sources.sh"
archive_source() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || { echo "setup: cannot tell this Debian release's codename" >&2; return 1; }
  shopt -s nullglob
  local files=(/etc/apt/sources.list.d/*.sources /etc/apt/sources.list /etc/apt/sources.list.d/*.list)
  shopt -u nullglob
  deb_src_entry "$codename" "${files[@]}" && return 0
  echo "setup: no apt source for Debian $codename found in /etc/apt; add one" >&2
  return 1
}

sources=/etc/apt/sources.list.d/quorvel-sources.sources
need_update=0
if [ "${QUORVEL_SKIP_ARM64:-0}" != 1 ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $SUDO dpkg --add-architecture arm64
  need_update=1
fi
wanted=$(archive_source)
if [ ! -f "$sources" ] || [ "$(cat "$sources")" != "$wanted" ]; then
  printf '%s\n' "$wanted" | $SUDO tee "$sources" > /dev/null
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ]; then
  $SUDO apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
