#!/usr/bin/env bash
# The set-up script's reading of apt's sources, over a table of source files:
# deb822 and one-line, by codename and by alias, several entries, none.
#   apt-sources-check.sh TOOLS-FOLDER
set -euo pipefail
. "$1/apt-sources.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# stanza TYPES URI SUITES [EXTRA-LINE...]: one deb822 stanza of a local archive.
stanza() {
  printf 'Types: %s\nURIs: file:%s/%s\nSuites: %s\nComponents: main\n' "$1" "$work" "$2" "$3"
  shift 3
  [ $# -eq 0 ] || printf '%s\n' "$@"
  printf '\n'
}

# check WHAT EXPECTED FILE...: EXPECTED is the printed entry's URI, suite and
# keyring joined by '|', or "none" when nothing may be printed.
check() {
  local what=$1 expected=$2 got
  shift 2
  if got=$(deb_src_entry bookworm "$@"); then
    got="$(sed -n 's/^URIs: //p' <<< "$got")|$(sed -n 's/^Suites: //p' <<< "$got")|$(sed -n 's/^Signed-By: //p' <<< "$got")"
  else
    got=none
  fi
  if [ "$got" = "$expected" ]; then
    echo "ok: $what"
  else
    echo "FAILED: $what: got '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

{
  stanza deb main "bookworm bookworm-updates" "Signed-By: /k/debian.gpg"
  stanza deb security bookworm-security
} > "$work/debian.sources"
check "deb822 by codename, with updates and security" "file:$work/main|bookworm|/k/debian.gpg" \
  "$work/debian.sources"

stanza deb main stable > "$work/alias.sources"
check "deb822 by the alias stable" "file:$work/main|stable|" "$work/alias.sources"

{
  stanza deb disabled bookworm "Enabled: no"
  stanza deb-src sources-only bookworm
  stanza deb other "nodistro"
  stanza "deb deb-src" main bookworm
} > "$work/mixed.sources"
check "disabled, source-only and foreign stanzas passed over" "file:$work/main|bookworm|" \
  "$work/mixed.sources"

printf '%s\n' "# deb file:$work/commented bookworm main" \
  "deb [arch=amd64 signed-by=/k/one.gpg] file:$work/one bookworm main contrib" > "$work/one.list"
check "one-line with options and a keyring" "file:$work/one|bookworm|/k/one.gpg" "$work/one.list"

printf 'deb file:%s/aliased stable main\n' "$work" > "$work/aliased.list"
check "a codename preferred over an alias in an earlier file" "file:$work/main|bookworm|/k/debian.gpg" \
  "$work/aliased.list" "$work/debian.sources"
check "one-line alias alone" "file:$work/aliased|stable|" "$work/aliased.list"

printf 'deb file:%s/old bullseye main\n' "$work" > "$work/old.list"
check "nothing for this release" none "$work/old.list" "$work/mixed.sources.absent"
check "no files at all" none

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "apt sources: every case read as expected"
