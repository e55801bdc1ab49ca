#!/usr/bin/env bash
# The Linux deliverables installed as users install them, each in a fresh
# Debian root (debian-root.sh) entered with bubblewrap, so nothing touches
# this machine:
#   root-check.sh deb SUITE PACKAGE.deb RENDER-TOOL VST3-TESTS CLAP-TESTS REFERENCE
#       apt installs the package (its dependencies from SUITE's archive),
#       Debian's own lv2apply there renders the installed LV2 plug-in sample
#       for sample like the render tool here, our VST3 and CLAP test hosts
#       load the installed VST3 and CLAP plug-ins there and hold their sound,
#       state and latency to the render tool's REFERENCE, the installed render
#       tool starts, and apt remove leaves none of its files behind.
#   root-check.sh portable SUITE ARCHIVE.tar.xz RENDER-TOOL
#       the archive's install.sh installs for one user, the same render
#       through lv2apply, and install.sh --uninstall leaves nothing; then the
#       same for the whole system (--system) under /usr/local; as a user who
#       cannot write there, --system refuses and changes nothing.
# The transcripts are kept in the folder of the package or archive, as
# SUITE-KIND.log. The identity comes from the environment (QUORVEL_LV2_URI).
set -euo pipefail
kind=$1
suite=$2
deliverable=$(realpath "$3")
render=$4
uri=${QUORVEL_LV2_URI:?}
name=${QUORVEL_PRODUCT_NAME:?}
here=$(dirname "$0")

fail() { echo "root check ($suite, $kind): $*" >&2; exit 1; }
# Entering a root and installing into it need the machine's root user.
[ "$(id -u)" -eq 0 ] || { echo "root check: skipped, as it needs root"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
mounts=()
bash "$here/debian-root.sh" "$suite" "$root"
log="$(dirname "$deliverable")/$suite-$kind.log"
: > "$log"

# A command in the root as its root user, with the machine's network.
in_root() {
    bwrap --bind "$root" / --dev /dev --proc /proc --tmpfs /tmp "${mounts[@]}" \
        --ro-bind /etc/resolv.conf /etc/resolv.conf --setenv PATH /usr/sbin:/usr/bin:/sbin:/bin \
        --setenv HOME /root --setenv DEBIAN_FRONTEND noninteractive --chdir /root "$@"
}
apt_in_root() { in_root apt-get -o APT::Sandbox::User=root -q "$@"; }
# Every file and link in the root but apt's and dpkg's own records.
snapshot() {
    (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./tmp -o -path ./var/lib/dpkg \
        -o -path ./var/lib/apt -o -path ./var/cache -o -path ./var/log -o -path ./root \) -prune \
        -o \( -type f -o -type l \) -print | sort)
}
# Renders the signal through whichever copy of the plug-in lv2apply finds.
render_in_root() {
    "$render" -q -o "$root/root/in.wav" --set clipBypass=on --set input=-4 > /dev/null
    in_root lv2apply -i in.wav -o applied.wav -c clip 12 -c quality 1 -c clipCurve 40 "$uri" \
        >> "$log" 2>&1 || fail "lv2apply there refused the plug-in (see $log)"
    "$render" -q "$root/root/in.wav" -o "$work/rendered.wav" --set clip=12 --set quality=on \
        --set clipCurve=40 --block 1 --keep-latency > /dev/null
    python3 "$here/../formats/float-wav-diff.py" "$root/root/applied.wav" "$work/rendered.wav" \
        --as-long-as "$root/root/in.wav" || fail "lv2apply's output there is not the render tool's"
    echo "$suite: lv2apply renders the installed plug-in like the render tool, sample for sample"
}

case $kind in
deb)
    cp "$deliverable" "$root/root/"
    vst3_tests=$(realpath "$5") clap_tests=$(realpath "$6") reference=$(realpath "$7")
    # The points the test hosts are mounted on, there before the install.
    mkdir -p "$root/opt/hosts" "$root/$reference"
    touch "$root/opt/hosts/vst3-tests" "$root/opt/hosts/clap-tests"
    apt_in_root update >> "$log" 2>&1 || fail "apt-get update failed (see $log)"
    before=$(snapshot)
    apt_in_root install -y --no-install-recommends "./$(basename "$deliverable")" >> "$log" 2>&1 ||
        { tail -n 20 "$log" >&2; fail "apt cannot install the package"; }
    echo "$suite: apt installs the package"
    render_in_root
    # The test hosts and the reference, where they are here; X11 for the CLAP
    # host's editor checks, as on any desktop.
    mounts=(--ro-bind "$vst3_tests" /opt/hosts/vst3-tests --ro-bind "$clap_tests" /opt/hosts/clap-tests
        --ro-bind "$reference" "$reference")
    apt_in_root install -y --no-install-recommends libx11-6 >> "$log" 2>&1 || fail "apt cannot install libx11-6"
    contract='*Holds/SoundsLikeTheRenderTool:*Holds/StateRoundTripsIntoAFreshInstance'
    contract+=':*Holds/AnImpulseArrivesExactlyAtTheReportedLatency'
    in_root env QUORVEL_VST3_BINARY="/usr/lib/vst3/$name.vst3/Contents/$(uname -m)-linux/$name.so" \
        /opt/hosts/vst3-tests --gtest_filter="Vst3Bundle.LivesIn*:Vst3Bundle.Factory*:$contract" \
        >> "$log" 2>&1 || { tail -n 30 "$log" >&2; fail "the installed VST3 plug-in failed our VST3 host's checks"; }
    in_root env QUORVEL_CLAP_BINARY="/usr/lib/clap/$name.clap" \
        /opt/hosts/clap-tests --gtest_filter="ClapPlugin.EntryAndFactory*:$contract" \
        >> "$log" 2>&1 || { tail -n 30 "$log" >&2; fail "the installed CLAP plug-in failed our CLAP host's checks"; }
    echo "$suite: our VST3 and CLAP hosts load the installed plug-ins; they sound like the render tool"
    mounts=()
    in_root quorvel-render --help > /dev/null || fail "the installed render tool does not start"
    echo "$suite: the installed render tool starts"
    packaged=$(in_root dpkg-query -L brask-quorvel)
    apt_in_root remove -y brask-quorvel >> "$log" 2>&1 || fail "apt cannot remove the package"
    # What apt brought in for it stays, as apt leaves dependencies; nothing of its own may.
    owned=$(cat "$root"/var/lib/dpkg/info/*.list | sed 's|^|.|' | sort -u)
    left=$(comm -13 <(echo "$before") <(snapshot) | comm -23 - <(echo "$owned"))
    while IFS= read -r path; do
        [ -z "$path" ] || [ -d "$root/$path" ] || [ ! -e "$root/$path" ] ||
            left+=$'\n'".$path"
    done <<< "$packaged"
    [ -z "$(tr -d '\n' <<< "$left")" ] || fail "apt remove left: $left"
    echo "$suite: apt remove leaves none of its files"
    ;;
portable)
    # Where any user may read it.
    tar -C "$root/opt" -xJf "$deliverable"
    folder=/opt/$(basename "$deliverable" .tar.xz)
    before=$(snapshot)
    # Where it cannot write, it says so and changes nothing.
    if in_root setpriv --reuid=65534 --regid=65534 --clear-groups "$folder/install.sh" --system \
        > "$work/refusal.txt" 2>&1; then
        fail "install.sh --system succeeded without the right to write /usr/local"
    fi
    cat "$work/refusal.txt" >> "$log"
    grep -q "Nothing was changed" "$work/refusal.txt" || fail "install.sh gave no clear refusal: $(cat "$work/refusal.txt")"
    [ "$(snapshot)" = "$before" ] || fail "install.sh changed files although it refused"
    echo "$suite: install.sh --system without the right to write refuses, and changes nothing"
    for scope in "" --system; do
        in_root "$folder/install.sh" $scope >> "$log" 2>&1 || fail "install.sh $scope failed (see $log)"
        render_in_root
        [ -n "$scope" ] || [ -f "$root/root/.vst3/presets/${QUORVEL_COMPANY_NAME:?}/${QUORVEL_PRODUCT_NAME:?}/Init.vstpreset" ] ||
            fail "no VST3 presets in the user's preset folder"
        in_root "$folder/install.sh" --uninstall $scope >> "$log" 2>&1 || fail "install.sh --uninstall $scope failed"
        left=$(comm -13 <(echo "$before") <(snapshot))
        left+=$(cd "$root/root" && find .vst3 .lv2 .clap .local 2> /dev/null || true)
        [ -z "$left" ] || fail "install.sh --uninstall $scope left: $left"
        echo "$suite: install.sh ${scope:-(one user)} installs, and --uninstall leaves nothing"
    done
    ;;
*) fail "no kind '$kind' (deb, portable)" ;;
esac
