#!/usr/bin/env bash
# A fresh Debian root of release SUITE (bookworm, trixie), as a user's system
# starts: debootstrap's minimal base from the machine's own Debian archive,
# with Debian's LV2 tools (lilv-utils) to run a plug-in in it. Made once and
# kept as a tarball in the user's cache (shared by fresh clones); every call
# unpacks a new copy into FOLDER.
#   debian-root.sh SUITE FOLDER [ARCHITECTURE]
# For another ARCHITECTURE (arm64) the root is a tree of files that programs
# run from under qemu-user (-L FOLDER): every package unpacked, none
# configured, with the render tool's libraries (libebur128, libsoxr) too.
set -euo pipefail
suite=$1
folder=$2
architecture=${3:-$(dpkg --print-architecture)}
tools=$(cd "$(dirname "$0")/../../tools" && pwd)
cache="${QUORVEL_ROOTS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/roots-1}"
tarball="$cache/$suite-$architecture.tar.zst"

mkdir -p "$cache"
exec 9> "$cache/.lock"
flock 9
if [ ! -f "$tarball" ]; then
    . "$tools/apt-sources.sh"
    shopt -s nullglob
    archive=$(deb_src_entry "$(. /etc/os-release && echo "$VERSION_CODENAME")" \
        /etc/apt/sources.list.d/*.sources /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
        sed -n 's/^URIs: //p')
    [ -n "$archive" ] || { echo "debian-root: no Debian archive in this machine's apt sources" >&2; exit 1; }
    made=$(mktemp -d)
    trap 'rm -rf "$made"' EXIT
    echo "debian-root: making a $suite $architecture root from $archive (once; kept in $cache)"
    if [ "$architecture" = "$(dpkg --print-architecture)" ]; then
        debootstrap --variant=minbase --include=lilv-utils "$suite" "$made/root" "$archive" \
            > "$made/debootstrap.log" 2>&1 || { tail -n 20 "$made/debootstrap.log" >&2; exit 1; }
    else
        debootstrap --arch="$architecture" --foreign --variant=minbase \
            --include=lilv-utils,libebur128-1,libsoxr0 "$suite" "$made/root" "$archive" \
            > "$made/debootstrap.log" 2>&1 || { tail -n 20 "$made/debootstrap.log" >&2; exit 1; }
        # Into the merged /usr that debootstrap laid out.
        for package in "$made"/root/var/cache/apt/archives/*.deb; do
            dpkg-deb --fsys-tarfile "$package" | tar -C "$made/root" --keep-directory-symlink -x
        done
    fi
    rm -rf "$made"/root/var/cache/apt/archives/*.deb
    tar -C "$made/root" --zstd -cf "$tarball.partial" .
    mv "$tarball.partial" "$tarball"
fi
mkdir -p "$folder"
tar -C "$folder" --zstd -xf "$tarball"
