#!/usr/bin/env bash
# The arm64 LV2 bundle in Debian 13's arm64 lv2apply, with Debian 13's arm64
# libraries (debian-root.sh), under qemu-user: sample for sample like the
# arm64 render tool, which the arm64 tests hold to the x86-64 one.
#   trixie-lv2apply-check.sh BUNDLE RENDER-TOOL
set -euo pipefail
here=$(dirname "$0")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
bash "$here/../packaging/debian-root.sh" trixie "$root" arm64
QUORVEL_EMULATOR="qemu-aarch64 -L $root" QUORVEL_LV2APPLY="$root/usr/bin/lv2apply" \
    bash "$here/../formats/lv2-tools-check.sh" "$1" "$2"
