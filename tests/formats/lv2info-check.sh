#!/usr/bin/env bash
# Checks the built LV2 bundle with Debian's lilv tools: it must load cleanly
# and describe the plug-in, its class and its ports (stereo audio, the six
# parameters, the host bypass and the latency). The identity comes from the
# environment (QUORVEL_LV2_URI, ...).
#   lv2info-check.sh FOLDER
set -euo pipefail
folder=$(realpath "$1")
uri=${QUORVEL_LV2_URI:?}

fail() { echo "lv2info check: $*" >&2; exit 1; }

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
info=$(LV2_PATH="$folder:/usr/lib/lv2" lv2info "$uri" 2>"$errors") || fail "lv2info cannot load $uri from $folder"

if [ -s "$errors" ]; then
    cat "$errors" >&2
    fail "lilv reported problems with the bundle"
fi
grep -qx "[[:space:]]*Name:[[:space:]]*${QUORVEL_PRODUCT_NAME:?}" <<<"$info" || fail "name missing"
grep -qx "[[:space:]]*Author:[[:space:]]*${QUORVEL_COMPANY_NAME:?}" <<<"$info" || fail "author missing"
[ "$(grep -c 'lv2core#AudioPort' <<<"$info")" -eq 4 ] || fail "expected 4 audio ports"
grep -q "Class: *Distortion Plugin" <<<"$info" || fail "not listed as a distortion plug-in"
for symbol in quality input output clip clipCurve clipBypass enabled latency; do
    grep -q "Symbol: *$symbol\$" <<<"$info" || fail "port $symbol missing"
done
grep -q "Extension Data: *http://lv2plug.in/ns/ext/state#interface" <<<"$info" || fail "no state interface"
LV2_PATH="$folder" lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"
echo "lv2info: bundle loads cleanly; name, author, class, 4 audio ports, the control ports and state interface present"
