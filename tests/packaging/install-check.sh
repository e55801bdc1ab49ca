#!/usr/bin/env bash
# `cmake --install BUILD --prefix FOLDER` as the README gives it, into a
# temporary prefix: exactly the deliverables land under lib/vst3, lib/lv2,
# lib/clap and bin, and the installed render tool runs; into one user's
# ~/.local, the VST3 presets land in ~/.vst3/presets.
#   install-check.sh BUILD-FOLDER
# The identity comes from the environment (QUORVEL_PRODUCT_NAME, ...).
set -euo pipefail
build=$1
name=${QUORVEL_PRODUCT_NAME:?}

fail() { echo "install check: $*" >&2; exit 1; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null
files=$(cd "$prefix" && find . -type f | sort)
presets=()
while IFS= read -r preset; do
    presets+=("./share/vst3/presets/${QUORVEL_COMPANY_NAME:?}/$name/$preset.vstpreset")
done < <("$prefix/bin/quorvel-render" --list-presets | sed -E 's/ {2,}.*$//')
expected=$(printf '%s\n' \
    "./bin/brask-quorvel" \
    "./bin/quorvel-render" \
    "./lib/clap/$name.clap" \
    "./lib/lv2/$name.lv2/dsp.ttl" \
    "./lib/lv2/$name.lv2/lib$name.so" \
    "./lib/lv2/$name.lv2/manifest.ttl" \
    "./lib/lv2/$name.lv2/mod-terms.ttl" \
    "./lib/lv2/$name.lv2/modgui.ttl" \
    "./lib/lv2/$name.lv2/modgui/animation.png" \
    "./lib/lv2/$name.lv2/modgui/animation_bypassed.png" \
    "./lib/lv2/$name.lv2/modgui/caption.png" \
    "./lib/lv2/$name.lv2/modgui/clip_film.png" \
    "./lib/lv2/$name.lv2/modgui/curve_film.png" \
    "./lib/lv2/$name.lv2/modgui/gain_film.png" \
    "./lib/lv2/$name.lv2/modgui/hq_off.png" \
    "./lib/lv2/$name.lv2/modgui/hq_on.png" \
    "./lib/lv2/$name.lv2/modgui/icon.html" \
    "./lib/lv2/$name.lv2/modgui/panel.png" \
    "./lib/lv2/$name.lv2/modgui/screenshot.png" \
    "./lib/lv2/$name.lv2/modgui/script.js" \
    "./lib/lv2/$name.lv2/modgui/stylesheet.css" \
    "./lib/lv2/$name.lv2/modgui/thumbnail.png" \
    "./lib/lv2/$name.lv2/presets.ttl" \
    "./lib/lv2/$name.lv2/ui.ttl" \
    "./lib/vst3/$name.vst3/Contents/x86_64-linux/$name.so" \
    "${presets[@]}" | sort)
echo "$files"
[ "$files" = "$expected" ] || fail "unexpected files; expected:
$expected"
"$prefix/bin/quorvel-render" -q -o "$prefix/demo.wav" > /dev/null || fail "the installed render tool does not run"

# For one user, into ~/.local: the presets go where hosts look for that
# user's VST3 presets.
home="$prefix/home"
HOME="$home" cmake --install "$build" --prefix "$home/.local" > /dev/null
user_presets=$(cd "$home" && find .vst3 -type f | sort)
expected_presets=$(printf '%s\n' "${presets[@]}" | sed "s|^./share/vst3/|.vst3/|" | sort)
[ "$user_presets" = "$expected_presets" ] || fail "one user's presets are at: $user_presets"
[ ! -e "$home/.local/share/vst3" ] || fail "one user's presets went where no host looks"
[ -s "$prefix/demo.wav" ] || fail "the installed render tool wrote nothing"
echo "install: the deliverables under $prefix, and the render tool runs"
