#!/usr/bin/env bash
# Checks the built CLAP plug-in with the scanner of Debian's Qtractor, a real
# CLAP host independent of our own test host: it reads "CLAP:<file>" lines
# and prints one line for each plug-in it could instantiate, as
#   CLAP|name|audio ins:outs|MIDI ins:outs|parameters in:out|flags|file|index|id
# The identity comes from the environment (QUORVEL_PRODUCT_NAME).
#   clap-scan-check.sh FILE
set -euo pipefail
file=$(realpath "$1")
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan

fail() { echo "clap scan check: $*" >&2; exit 1; }

[ -x "$scanner" ] || fail "no $scanner (tools/setup-debian.sh installs qtractor)"
# The scanner is a Qt program; it needs no screen.
line=$(echo "CLAP:$file" | QT_QPA_PLATFORM=offscreen timeout 60 "$scanner" | grep '^CLAP|') ||
    fail "the scanner found no plug-in in $file"
echo "scanner: $line"
IFS='|' read -r type name audio midi params flags path index _ <<<"$line"
[ "$name" = "${QUORVEL_PRODUCT_NAME:?}" ] || fail "name '$name'"
[ "$audio" = "2:2" ] || fail "audio ins:outs '$audio', expected 2:2"
[ "$midi" = "0:0" ] || fail "MIDI ins:outs '$midi', expected 0:0"
[ "$params" = "7:0" ] || fail "parameters '$params', expected the six and the bypass"
[[ ",$flags," == *,GUI,* ]] || fail "no editor in flags '$flags'"
[ "$path" = "$file" ] && [ "$index" = 0 ] || fail "file or index wrong: '$path' '$index'"
[ "$(echo "CLAP:$file" | QT_QPA_PLATFORM=offscreen "$scanner" | grep -c '^CLAP|')" -eq 1 ] ||
    fail "more than one plug-in"
echo "qtractor scanner: $name, audio $audio, MIDI $midi, $params parameters, flags $flags"
