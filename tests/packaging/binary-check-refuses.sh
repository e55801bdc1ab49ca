#!/usr/bin/env bash
# binary-check.py on a binary that breaks each of its rules: it must refuse
# it, naming every fault.
#   binary-check-refuses.sh BINARY-CHECK.py UNPORTABLE-FIXTURE
set -euo pipefail
if report=$(python3 "$1" "$2" --exports entry); then
    echo "$report"
    echo "binary check: accepted a binary that breaks every rule" >&2
    exit 1
fi
echo "$report"
for fault in "needs libstdc++.so.6, which is not glibc's" "takes arc4random from GLIBC_2.36" \
    "exports the GNU unique symbol _ZZ9instancesIfERivE5count" "exports _ZNSt6vectorIfSaIfEE"; do
    grep -qF "$fault" <<< "$report" || { echo "binary check: no '$fault'" >&2; exit 1; }
done
