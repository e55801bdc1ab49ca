#!/bin/sh
# Fetches the real recordings the factory bank is measured on: game music
# that Debian ships (GPL-2+ and freely distributable), taken from the
# packages as they are, never changed. Kept in a cache, so that only the
# first run downloads; prints the folder that holds them.
#
#   tools/presets/fetch-tracks.sh [FOLDER]
set -eu

folder=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/tracks-1}
# package, path inside it, the name the bank's table gives it
tracks="asc-music usr/share/games/asc/music/frontiers.mp3 frontiers.mp3
asc-music usr/share/games/asc/music/machine_wars.mp3 machine_wars.mp3
asc-music usr/share/games/asc/music/time_to_strike.mp3 time_to_strike.mp3
drascula-music usr/share/scummvm/drascula/audio/track2.ogg drascula-2.ogg
drascula-music usr/share/scummvm/drascula/audio/track3.ogg drascula-3.ogg
drascula-music usr/share/scummvm/drascula/audio/track6.ogg drascula-6.ogg"

missing=$(echo "$tracks" | while read -r package path name; do
    [ -s "$folder/$name" ] || echo "$package"
done | sort -u)
if [ -n "$missing" ]; then
    mkdir -p "$folder"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # apt's own user cannot write a folder of root's: say nothing of it.
    (cd "$work" && apt-get download -q $missing > /dev/null 2>&1) || {
        echo "fetch-tracks: cannot download $(echo $missing) from the package mirror" >&2
        exit 1
    }
    for deb in "$work"/*.deb; do
        dpkg-deb -x "$deb" "$work/root"
    done
    echo "$tracks" | while read -r package path name; do
        # Complete or not there: copied beside, then renamed.
        cp "$work/root/$path" "$folder/.$name.part"
        mv "$folder/.$name.part" "$folder/$name"
    done
fi
echo "$folder"
