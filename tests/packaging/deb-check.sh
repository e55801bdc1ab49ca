#!/usr/bin/env bash
# The Debian package, checked without touching the system: its file list is
# exactly the deliverables (the factory presets among them), built for the package's architecture, its
# declared dependencies are satisfiable here, and, unpacked into a temporary
# root, its LV2 bundle passes lv2info, its VST3 bundle loads in the bundle
# tests and, given the check, Qtractor's scanner finds its CLAP plug-in.
#   deb-check.sh PACKAGE.deb VST3-TESTS LV2INFO-CHECK.sh [CLAP-SCAN-CHECK.sh]
# The identity comes from the environment (QUORVEL_PRODUCT_NAME, ...); a
# package for another architecture runs its programs through the emulator in
# QUORVEL_EMULATOR (a command and its arguments).
set -euo pipefail
deb=$1
vst3_tests=$2
lv2_check=$3
clap_check=${4:-}
name=${QUORVEL_PRODUCT_NAME:?}
read -ra emulator <<< "${QUORVEL_EMULATOR:-}"

fail() { echo "package check: $*" >&2; exit 1; }
[ -f "$deb" ] || fail "no package at $deb"

# What the Debian architecture means for the VST3 folder and for `file`.
architecture=$(dpkg-deb -f "$deb" Architecture)
case $architecture in
amd64) vst3_folder=x86_64-linux machine=x86-64 ;;
arm64) vst3_folder=aarch64-linux machine="ARM aarch64" ;;
*) fail "unexpected architecture '$architecture'" ;;
esac
vst3_binary="usr/lib/vst3/$name.vst3/Contents/$vst3_folder/$name.so"

echo "== control"
dpkg-deb -f "$deb" Package Version Architecture Depends
[ "$(dpkg-deb -f "$deb" Package)" = brask-quorvel ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = "${QUORVEL_VERSION:?}" ] || fail "wrong version"
# Only packages whose names Debian 12 and 13 and Ubuntu 22.04 and 24.04 share:
# the C library, ALSA (the Standalone) and the render tool's file libraries.
depends=$(dpkg-deb -f "$deb" Depends | sed -E 's/ \([^)]*\)//g; s/, /\n/g' | sort | tr '\n' ' ')
[ "$depends" = "libasound2 libc6 libebur128-1 libsndfile1 libsoxr0 " ] ||
    fail "depends on '$depends', not only on libasound2 libc6 libebur128-1 libsndfile1 libsoxr0"

echo "== dependencies satisfiable (simulated install)"
apt-get install --simulate --no-install-recommends -q "$(realpath "$deb")" > /tmp/quorvel-deb-sim.$$ 2>&1 ||
    { cat /tmp/quorvel-deb-sim.$$; rm -f /tmp/quorvel-deb-sim.$$; fail "apt cannot install it"; }
grep -E '^(Inst|Conf) brask-quorvel' /tmp/quorvel-deb-sim.$$ || { rm -f /tmp/quorvel-deb-sim.$$; fail "apt would not install it"; }
rm -f /tmp/quorvel-deb-sim.$$

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

# The factory presets' files, named as the packaged render tool lists them.
presets=()
while IFS= read -r preset; do
    presets+=("./usr/share/vst3/presets/${QUORVEL_COMPANY_NAME:?}/$name/$preset.vstpreset")
done < <("${emulator[@]}" "$root/usr/bin/quorvel-render" --list-presets | sed -E 's/ {2,}.*$//')
[ "${#presets[@]}" -ge 8 ] || fail "the packaged render tool lists no factory bank"
echo "== file list"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' |
    sed 's/ -> .*//' | sort)
expected=$(printf '%s\n' \
    "./usr/bin/brask-quorvel" \
    "./usr/bin/quorvel-render" \
    "./usr/lib/clap/$name.clap" \
    "./usr/lib/lv2/$name.lv2/dsp.ttl" \
    "./usr/lib/lv2/$name.lv2/lib$name.so" \
    "./usr/lib/lv2/$name.lv2/manifest.ttl" \
    "./usr/lib/lv2/$name.lv2/mod-terms.ttl" \
    "./usr/lib/lv2/$name.lv2/modgui.ttl" \
    "./usr/lib/lv2/$name.lv2/modgui/animation.png" \
    "./usr/lib/lv2/$name.lv2/modgui/animation_bypassed.png" \
    "./usr/lib/lv2/$name.lv2/modgui/caption.png" \
    "./usr/lib/lv2/$name.lv2/modgui/clip_film.png" \
    "./usr/lib/lv2/$name.lv2/modgui/curve_film.png" \
    "./usr/lib/lv2/$name.lv2/modgui/gain_film.png" \
    "./usr/lib/lv2/$name.lv2/modgui/hq_off.png" \
    "./usr/lib/lv2/$name.lv2/modgui/hq_on.png" \
    "./usr/lib/lv2/$name.lv2/modgui/icon.html" \
    "./usr/lib/lv2/$name.lv2/modgui/panel.png" \
    "./usr/lib/lv2/$name.lv2/modgui/screenshot.png" \
    "./usr/lib/lv2/$name.lv2/modgui/script.js" \
    "./usr/lib/lv2/$name.lv2/modgui/stylesheet.css" \
    "./usr/lib/lv2/$name.lv2/modgui/thumbnail.png" \
    "./usr/lib/lv2/$name.lv2/presets.ttl" \
    "./usr/lib/lv2/$name.lv2/ui.ttl" \
    "./$vst3_binary" \
    "${presets[@]}" | sort)
echo "$files"
[ "$files" = "$expected" ] || fail "unexpected files; expected:
$expected"

echo "== every program and plug-in built for $architecture"
for binary in usr/bin/brask-quorvel usr/bin/quorvel-render "usr/lib/clap/$name.clap" \
    "usr/lib/lv2/$name.lv2/lib$name.so" "$vst3_binary"; do
    description=$(file -b "$root/$binary")
    echo "$binary: $(cut -d, -f1-2 <<< "$description")"
    grep -q "^ELF 64-bit LSB [a-z ]*, $machine," <<< "$description" || fail "$binary is not built for $machine"
done

echo "== unpacked LV2 bundle in lv2info"
bash "$lv2_check" "$root/usr/lib/lv2"

echo "== unpacked VST3 bundle in the bundle tests"
QUORVEL_VST3_BINARY="$root/$vst3_binary" \
    "${emulator[@]}" "$vst3_tests" --gtest_filter='Vst3Bundle.LivesIn*:Vst3Bundle.Factory*:Vst3Bundle.Classes*:Vst3Bundle.StateRoundTrips*:Vst3Bundle.AnImpulse*'

if [ -n "$clap_check" ]; then
    echo "== unpacked CLAP plug-in in Qtractor's scanner"
    bash "$clap_check" "$root/usr/lib/clap/$name.clap"
fi

echo "== unpacked render tool"
"${emulator[@]}" "$root/usr/bin/quorvel-render" --help > /dev/null
echo "package checked"
