#!/usr/bin/env bash
# The Debian package, checked without touching the system: its file list is
# exactly the deliverables, its declared dependencies are satisfiable here,
# and, unpacked into a temporary root, its LV2 bundle passes lv2info, its
# VST3 bundle loads in the bundle tests and Qtractor's scanner finds its CLAP
# plug-in.
#   deb-check.sh PACKAGE.deb VST3-TESTS LV2INFO-CHECK.sh CLAP-SCAN-CHECK.sh
# The identity comes from the environment (QUORVEL_PRODUCT_NAME, ...).
set -euo pipefail
deb=$1
vst3_tests=$2
lv2_check=$3
clap_check=$4
name=${QUORVEL_PRODUCT_NAME:?}

fail() { echo "package check: $*" >&2; exit 1; }
[ -f "$deb" ] || fail "no package at $deb"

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
    "./usr/lib/lv2/$name.lv2/ui.ttl" \
    "./usr/lib/vst3/$name.vst3/Contents/x86_64-linux/$name.so" | sort)
echo "$files"
[ "$files" = "$expected" ] || fail "unexpected files; expected:
$expected"

echo "== control"
dpkg-deb -f "$deb" Package Version Architecture Depends
[ "$(dpkg-deb -f "$deb" Package)" = brask-quorvel ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = "${QUORVEL_VERSION:?}" ] || fail "wrong version"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libc6' <<< "$depends" || fail "the dependencies were not worked out: '$depends'"

echo "== dependencies satisfiable (simulated install)"
apt-get install --simulate --no-install-recommends -q "$(realpath "$deb")" > /tmp/quorvel-deb-sim.$$ 2>&1 ||
    { cat /tmp/quorvel-deb-sim.$$; rm -f /tmp/quorvel-deb-sim.$$; fail "apt cannot install it"; }
grep -E '^(Inst|Conf) brask-quorvel' /tmp/quorvel-deb-sim.$$ || { rm -f /tmp/quorvel-deb-sim.$$; fail "apt would not install it"; }
rm -f /tmp/quorvel-deb-sim.$$

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

echo "== unpacked LV2 bundle in lv2info"
bash "$lv2_check" "$root/usr/lib/lv2"

echo "== unpacked VST3 bundle in the bundle tests"
QUORVEL_VST3_BINARY="$root/usr/lib/vst3/$name.vst3/Contents/x86_64-linux/$name.so" \
    "$vst3_tests" --gtest_filter='Vst3Bundle.LivesIn*:Vst3Bundle.Factory*:Vst3Bundle.Classes*:Vst3Bundle.StateRoundTrips*:Vst3Bundle.AnImpulse*'

echo "== unpacked CLAP plug-in in Qtractor's scanner"
bash "$clap_check" "$root/usr/lib/clap/$name.clap"

echo "== unpacked render tool"
"$root/usr/bin/quorvel-render" --help > /dev/null
echo "package checked"
