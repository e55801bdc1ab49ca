#!/usr/bin/env bash
# Debian's stock LV2 tools on the built bundle, run as users run them:
# lv2_validate against the LV2 specifications (and, so that a pass means
# something, on a damaged copy that must fail), lv2apply setting controls by
# symbol with its output held to the render tool's sample for sample (the
# latency kept, as lv2apply keeps it), lv2bench, and console jalv on JACK's
# dummy driver, setting a control by its symbol: the plug-in's latency, which
# jalv passes on to JACK, follows HQ; jalv lists the factory presets and
# loads one.
#   lv2-tools-check.sh BUNDLE RENDER-TOOL
# With QUORVEL_LV2APPLY set, that lv2apply (another architecture's, through
# QUORVEL_EMULATOR) runs the bundle instead, and only lv2apply is checked.
set -euo pipefail
bundle=$1
render=$2
uri=${QUORVEL_LV2_URI:?}
read -ra emulator <<< "${QUORVEL_EMULATOR:-}"

fail() { echo "lv2 tools check: $*" >&2; exit 1; }
work=$(mktemp -d)
jackd_pid=""
cleanup() {
    [ -z "$jackd_pid" ] || kill "$jackd_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Debian's lv2_validate passes its arguments unquoted: a path with a space
# validates nothing and still reports no error.
mkdir -p "$work/lv2"
cp -r "$bundle" "$work/lv2/quorvel.lv2"
export LV2_PATH="$work/lv2:/usr/lib/lv2"


"${emulator[@]}" "$render" -q -o "$work/in.wav" --set clipBypass=on --set input=-4 > /dev/null
lv2apply=${QUORVEL_LV2APPLY:-lv2apply}
"${emulator[@]}" "$lv2apply" -i "$work/in.wav" -o "$work/applied.wav" -c clip 12 -c quality 1 \
    -c clipCurve 40 "$uri" || fail "lv2apply refused the plug-in"
# lv2apply runs the plug-in one frame at a time.
"${emulator[@]}" "$render" -q "$work/in.wav" -o "$work/rendered.wav" --set clip=12 \
    --set quality=on --set clipCurve=40 --block 1 --keep-latency > /dev/null
python3 "$(dirname "$0")/float-wav-diff.py" "$work/applied.wav" "$work/rendered.wav" \
    --as-long-as "$work/in.wav" \
    || fail "lv2apply's output is not the render tool's"
echo "lv2apply: the render tool's output, sample for sample"
[ -z "${QUORVEL_LV2APPLY:-}" ] || exit 0

# As users run it: the bundle's files alone (MOD's terms described among them).
report=$(lv2_validate "$work"/lv2/quorvel.lv2/*.ttl 2>&1)
grep -q "^Found 0 errors" <<<"$report" || { echo "$report" >&2; fail "lv2_validate found errors"; }
mkdir -p "$work/damaged/quorvel.lv2"
cp "$work"/lv2/quorvel.lv2/*.ttl "$work/damaged/quorvel.lv2/"
# Without doap:Project, the maintainer and license have no subject to stand on.
sed -i 's/ , doap:Project//' "$work/damaged/quorvel.lv2/dsp.ttl"
if lv2_validate "$work"/damaged/quorvel.lv2/*.ttl 2>&1 |
    grep -q "^Found 0 errors"; then
    fail "lv2_validate does not see the bundle's files"
fi
echo "lv2_validate: $(grep '^Found' <<<"$report")"

lv2bench "$uri" | grep -q "$uri" || fail "lv2bench did not run the plug-in"
echo "lv2bench: runs"

server="quorvel-lv2-$$"
jackd -n "$server" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
export JACK_DEFAULT_SERVER=$server
for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
port_latency() {
    # Only the figure: JACK's metadata store may add notes of its own.
    jack_lsp -l "BRASK Quorvel:audio_out_1" 2> /dev/null | sed -n 's/.*playback latency = \[ \([0-9]*\) .*/\1/p'
}
{
    sleep 1
    echo "set clip 7.5"
    echo "set quality 1"
    sleep 1
    echo "latency $(port_latency)" >&2
    echo "controls"
    echo "quality = 0"
    sleep 1
    echo "latency $(port_latency)" >&2
    # The factory bank, as jalv's preset commands show and load it.
    echo "presets"
    echo "preset $uri#preset-04"
    sleep 0.5
    echo "controls"
    sleep 0.5
} 2> "$work/latency.txt" | timeout 20 jalv -n "BRASK Quorvel" -x "$uri" > "$work/jalv.txt" 2>&1 || true
grep -qx "clip = 7.500000" "$work/jalv.txt" || { cat "$work/jalv.txt" >&2; fail "jalv could not set clip"; }
[ "$(cat "$work/latency.txt")" = $'latency 49\nlatency 0' ] \
    || { cat "$work/latency.txt" "$work/jalv.txt" >&2; fail "the latency did not follow HQ"; }
echo "jalv: clip set by its symbol; the latency JACK sees follows HQ (49, then 0)"
"$render" --list-presets | sed -E 's/ {2,}.*$//' > "$work/presets.txt"
while IFS= read -r name; do
    grep -qF "($name)" "$work/jalv.txt" || { cat "$work/jalv.txt" >&2; fail "jalv lists no preset '$name'"; }
done < "$work/presets.txt"
[ "$(sed -n 4p "$work/presets.txt")" = "Drum Bus Clip" ] || fail "the bank's fourth preset moved"
tail -n 8 "$work/jalv.txt" | grep -qx "clipCurve = 85.000000" \
    || { cat "$work/jalv.txt" >&2; fail "jalv's preset command did not load Drum Bus Clip"; }
echo "jalv: lists the $(wc -l < "$work/presets.txt") factory presets and loads Drum Bus Clip by its address"
