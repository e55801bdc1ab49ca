#!/bin/sh
# Installs the plug-ins, the factory presets and the programs of this archive
# where hosts look for them, or takes them away again.
#
#   ./install.sh               for you alone: ~/.vst3, ~/.lv2, ~/.clap,
#                              ~/.vst3/presets and ~/.local/bin
#   ./install.sh --system      for every user, under /usr/local (as root)
#   ./install.sh --uninstall   removes what the same install put there
#                              (add --system for the system-wide one)
#
# Nothing is changed unless every folder it needs can be written.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
system=0
uninstall=0
for argument in "$@"; do
    case $argument in
    --system) system=1 ;;
    --uninstall) uninstall=1 ;;
    -h | --help)
        sed -n '2,12s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *)
        echo "install.sh: unknown option '$argument' (options: --system, --uninstall, --help)" >&2
        exit 2
        ;;
    esac
done

if [ $system = 1 ]; then
    vst3=/usr/local/lib/vst3 lv2=/usr/local/lib/lv2 clap=/usr/local/lib/clap
    presets=/usr/local/share/vst3/presets bin=/usr/local/bin
else
    [ -n "${HOME:-}" ] || { echo "install.sh: HOME is not set" >&2; exit 1; }
    vst3=$HOME/.vst3 lv2=$HOME/.lv2 clap=$HOME/.clap
    presets=$HOME/.vst3/presets bin=$HOME/.local/bin
fi

# Each part of the archive and the folder it goes into.
parts() {
    for item in "$here"/lib/vst3/*; do echo "$item|$vst3"; done
    for item in "$here"/lib/lv2/*; do echo "$item|$lv2"; done
    for item in "$here"/lib/clap/*; do echo "$item|$clap"; done
    for item in "$here"/share/vst3/presets/*/*; do
        echo "$item|$presets/$(basename "$(dirname "$item")")"
    done
    for item in "$here"/bin/*; do echo "$item|$bin"; done
}

# The nearest folder that exists on the way to $1, which must be writable.
writable() {
    folder=$1
    while [ ! -e "$folder" ]; do folder=$(dirname "$folder"); done
    [ -d "$folder" ] && [ -w "$folder" ]
}

refusals=$(parts | while IFS='|' read -r item target; do
    writable "$target" || echo "$target"
done | sort -u)
if [ -n "$refusals" ]; then
    echo "install.sh: cannot write to:" >&2
    echo "$refusals" | sed 's/^/  /' >&2
    if [ $system = 1 ]; then
        echo "Run it as root (sudo ./install.sh --system), or without --system for yourself alone." >&2
    fi
    echo "Nothing was changed." >&2
    exit 1
fi

parts | while IFS='|' read -r item target; do
    name=$(basename "$item")
    if [ $uninstall = 1 ]; then
        if [ -e "$target/$name" ]; then
            rm -rf "${target:?}/$name"
            echo "removed $target/$name"
        fi
    else
        mkdir -p "$target"
        rm -rf "${target:?}/.$name.new"
        cp -R "$item" "$target/.$name.new"
        rm -rf "${target:?}/$name"
        mv "$target/.$name.new" "$target/$name"
        echo "installed $target/$name"
    fi
done

if [ $uninstall = 1 ]; then
    # The folders an install made, where nothing else is left in them.
    for preset_folder in "$here"/share/vst3/presets/*; do
        rmdir "$presets/$(basename "$preset_folder")" 2> /dev/null || true
    done
    for folder in "$presets" "$vst3" "$lv2" "$clap"; do
        rmdir "$folder" 2> /dev/null || true
    done
    [ $system = 1 ] || rmdir "$bin" "$HOME/.local" 2> /dev/null || true
else
    case ":${PATH:-}:" in
    *":$bin:"*) ;;
    *) echo "The programs are in $bin, which is not on your PATH." ;;
    esac
fi
