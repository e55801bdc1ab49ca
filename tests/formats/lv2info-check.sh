#!/usr/bin/env bash
# Checks the built LV2 bundle with Debian's lilv tools, independently of JUCE:
# it must load cleanly and describe the plug-in and its ports. (This lv2info
# does not print lv2:Parameter properties; the parameters are checked by
# hosting the bundle in the JUCE host tests.) The identity comes from the
# environment (QUORVEL_LV2_URI, ...).
#   lv2info-check.sh FOLDER
set -euo pipefail
folder=$(realpath "$1")
uri=${QUORVEL_LV2_URI:?}

fail() { echo "lv2info check: $*" >&2; exit 1; }

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
info=$(LV2_PATH="$folder" lv2info "$uri" 2>"$errors") || fail "lv2info cannot load $uri from $folder"

if [ -s "$errors" ]; then
    cat "$errors" >&2
    fail "lilv reported problems with the bundle"
fi
grep -qx "[[:space:]]*Name:[[:space:]]*${QUORVEL_PRODUCT_NAME:?}" <<<"$info" || fail "name missing"
grep -qx "[[:space:]]*Author:[[:space:]]*${QUORVEL_COMPANY_NAME:?}" <<<"$info" || fail "author missing"
[ "$(grep -c 'lv2core#AudioPort' <<<"$info")" -eq 4 ] || fail "expected 4 audio ports"
grep -q "Symbol: *enabled" <<<"$info" || fail "host bypass port missing"
grep -q "Extension Data: *http://lv2plug.in/ns/ext/state#interface" <<<"$info" || fail "no state interface"
LV2_PATH="$folder" lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"
echo "lv2info: bundle loads cleanly; name, author, 4 audio ports, bypass port and state interface present"
