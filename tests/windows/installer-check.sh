#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of its own: a silent install
# places exactly the VST3 bundle's files, the CLAP file and the factory
# presets and registers the uninstaller; the installed plug-ins load in the VST3 and CLAP host checks
# and process audio; installing over an older copy replaces it in place; the
# uninstaller removes every installed file and its registry entry; /D= moves
# an installed copy to another folder, and installing again without it
# replaces the copy there: one copy at every step.
#   installer-check.sh SETUP.EXE VST3-TESTS.EXE SHIPPED-DLL WINE-RUN.SH CLAP-TESTS.EXE SHIPPED-CLAP
#                      BUILT-PRESETS-FOLDER
# The identity comes from the environment (QUORVEL_PRODUCT_NAME, ...).
set -euo pipefail
name=${QUORVEL_PRODUCT_NAME:?}
setup=$1
vst3_tests=$2
built_dll=$3
wine_run=$4
clap_tests=$5
built_clap=$6
built_presets=$7

# Run under xvfb-run: one display for the whole check.
export QUORVEL_WINE_KEEP_DISPLAY=1
export QUORVEL_WINEPREFIX="$PWD/installer-prefix"
rm -rf "$QUORVEL_WINEPREFIX"
export WINEPREFIX="$QUORVEL_WINEPREFIX"
wine() { bash "$wine_run" "$@"; }
wineserver=$(command -v wineserver || command -v /usr/lib/wine/wineserver64 || echo /usr/lib/wine/wineserver)
# Waits until every program in the prefix has finished (an uninstaller runs
# on from a copy of itself after the one started has exited).
settle() { "$wineserver" -w; }

drive="$WINEPREFIX/drive_c"
vst3_folder="$drive/Program Files/Common Files/VST3"
bundle="$vst3_folder/$name.vst3"
dll="$bundle/Contents/x86_64-win/$name.vst3"
clap_folder="$drive/Program Files/Common Files/CLAP"
clap="$clap_folder/$name.clap"
uninstaller="$drive/Program Files/${QUORVEL_COMPANY_NAME:?}/$name/Uninstall $name.exe"
preset_root="$drive/ProgramData/VST3 Presets"
presets="$preset_root/$QUORVEL_COMPANY_NAME/$name"
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$name"

fail() { echo "installer check: $*" >&2; exit 1; }
files_under() { (cd "$1" && find . -type f | sort); }

echo "== silent install"
wine "$setup" /S
settle
[ "$(files_under "$vst3_folder")" = "./$name.vst3/Contents/x86_64-win/$name.vst3" ] ||
    fail "the VST3 folder holds: $(files_under "$vst3_folder")"
cmp -s "$dll" "$built_dll" || fail "the installed DLL is not the built one"
[ "$(files_under "$clap_folder")" = "./$name.clap" ] ||
    fail "the CLAP folder holds: $(files_under "$clap_folder")"
cmp -s "$clap" "$built_clap" || fail "the installed CLAP file is not the built one"
[ "$(files_under "$preset_root")" = "$(files_under "$built_presets/../..")" ] ||
    fail "the VST3 preset folder holds: $(files_under "$preset_root")"
diff -r "$presets" "$built_presets" > /dev/null || fail "the installed presets are not the built ones"
[ -f "$uninstaller" ] || fail "no uninstaller"
registry=$(wine reg query "$key" 2>&1 | tr -d '\r')
echo "$registry"
grep -q "DisplayName.*$name ${QUORVEL_VERSION:?} (VST3, CLAP)" <<< "$registry" || fail "not registered"
grep -q 'UninstallString' <<< "$registry" || fail "no uninstall command registered"

echo "== the installed bundle in the VST3 host checks"
QUORVEL_VST3_BINARY="C:\\Program Files\\Common Files\\VST3\\$name.vst3\\Contents\\x86_64-win\\$name.vst3" \
    wine "$vst3_tests" \
    --gtest_filter='Vst3Bundle.LivesIn*:Vst3Bundle.Factory*:Vst3Bundle.StateRoundTrips*:Vst3Bundle.AnImpulse*'

echo "== the installed CLAP file in the CLAP host checks"
QUORVEL_CLAP_BINARY="C:\\Program Files\\Common Files\\CLAP\\$name.clap" \
    wine "$clap_tests" --gtest_filter='ClapPlugin.EntryAndFactory*:ClapPlugin.StateRoundTrips*'

echo "== install over an older copy"
printf 'an older build' > "$dll"
printf 'an older build' > "$clap"
printf 'an older build' > "$presets/A Retired Preset.vstpreset"
wine "$setup" /S
settle
diff -r "$presets" "$built_presets" > /dev/null || fail "the upgrade left: $(files_under "$presets")"
cmp -s "$dll" "$built_dll" || fail "the older copy was not replaced"
cmp -s "$clap" "$built_clap" || fail "the older CLAP file was not replaced"
[ "$(files_under "$vst3_folder")" = "./$name.vst3/Contents/x86_64-win/$name.vst3" ] ||
    fail "the upgrade left: $(files_under "$vst3_folder")"

echo "== silent uninstall"
wine "$uninstaller" /S
settle
[ ! -e "$bundle" ] || fail "the bundle is still there: $(files_under "$bundle")"
[ ! -e "$clap_folder" ] || fail "the CLAP folder is still there: $(files_under "$clap_folder")"
[ ! -e "$preset_root" ] || fail "the presets are still there: $(files_under "$preset_root")"
[ ! -e "$drive/Program Files/$QUORVEL_COMPANY_NAME" ] || fail "the uninstaller's folder is still there"
if wine reg query "$key" > /dev/null 2>&1; then
    fail "the uninstall entry is still registered"
fi
echo "== installed again into another folder: the copy moves"
wine "$setup" /S
settle
wine "$setup" /S '/D=C:\Plugins\VST3'
settle
moved="$drive/Plugins/VST3"
[ "$(files_under "$moved")" = "./$name.vst3/Contents/x86_64-win/$name.vst3" ] ||
    fail "the chosen folder holds: $(files_under "$moved")"
[ ! -e "$bundle" ] || fail "the copy in the common folder stayed: two copies of one plug-in"
echo "== installed again without /D=: replaced where it is"
wine "$setup" /S
settle
[ ! -e "$bundle" ] || fail "a second copy went into the common folder"
cmp -s "$moved/$name.vst3/Contents/x86_64-win/$name.vst3" "$built_dll" || fail "the moved copy was not replaced"
wine "$uninstaller" /S
settle
[ ! -e "$moved/$name.vst3" ] || fail "the bundle in the chosen folder is still there"
[ ! -e "$bundle" ] || fail "the uninstall left a bundle in the common folder"
echo "installed, checked, upgraded, moved and removed"
