#!/usr/bin/env bash
# Rebuilds resources/DDIN.otf, the editor's one typeface: Barlow Regular (a
# DIN-style grotesque of normal width under the SIL Open Font License), taken
# from the npm registry's @fontsource/barlow and unpacked from WOFF2 into a
# plain OpenType file. The result is committed; builds never run this.
# Needs: npm, and Debian's python3-fonttools and python3-brotli (run by /usr/bin/python3).
set -euo pipefail
cd "$(dirname "$0")/../.."

version=5.3.0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent "@fontsource/barlow@$version" > /dev/null && tar xzf fontsource-barlow-$version.tgz)

/usr/bin/python3 - "$work/package/files/barlow-latin-400-normal.woff2" resources/DDIN.otf.tmp <<'PY'
import sys
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1], recalcTimestamp=False)
font.flavor = None
font.save(sys.argv[2], reorderTables=True)
PY
mv resources/DDIN.otf.tmp resources/DDIN.otf
{
    echo "resources/DDIN.otf is Barlow Regular (latin subset) from @fontsource/barlow $version,"
    echo "converted from WOFF2 to OpenType by tools/fonts/make-font.sh. Its licence follows."
    echo
    cat "$work/package/LICENSE"
} > resources/DDIN-LICENSE.txt
echo "wrote resources/DDIN.otf ($(stat -c %s resources/DDIN.otf) bytes)"
