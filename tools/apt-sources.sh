# Reads apt's sources; sourced by setup-debian.sh and by its test.

# deb_src_entry CODENAME FILE...
# Prints, as a deb822 stanza, a source-package entry for the archive that
# this machine's binary packages of release CODENAME come from: the first
# enabled binary entry whose suite is CODENAME or, failing that, the first
# whose suite is one of Debian's aliases (stable, testing, ...), since apt's
# sources may name the release either way. FILEs that do not exist are
# passed over; those ending in .sources are read
# as deb822 stanzas, all others as one-line entries. Prints nothing and
# returns 1 when no entry fits.
deb_src_entry() {
  local codename=$1 file files=()
  shift
  for file in "$@"; do
    [ -f "$file" ] && files+=("$file")
  done
  local entry
  entry=$(awk -v codename="$codename" '
    function rank(suite) {
      if (suite == codename) return 0
      if (suite ~ /^(stable|oldstable|oldoldstable|testing|unstable|sid)$/) return 1
      return -1
    }
    # Keeps the best entry seen: a codename beats an alias, earlier beats later.
    function offer(uri, suites, components, signed,    n, list, i, r) {
      n = split(suites, list, /[[:space:]]+/)
      for (i = 1; i <= n; i++) {
        r = rank(list[i])
        if (r >= 0 && (best == "" || r < bestRank)) {
          best = uri "|" list[i] "|" components "|" signed
          bestRank = r
        }
      }
    }
    function field(name,    value) {
      value = fields[name]
      sub(/^[[:space:]]+/, "", value)
      sub(/[[:space:]]+$/, "", value)
      return value
    }
    function stanza_end(    types, uri) {
      if (nfields == 0) return
      types = " " field("types") " "
      gsub(/[[:space:]]+/, " ", types)
      if (tolower(field("enabled")) != "no" && index(types, " deb ") > 0) {
        uri = field("uris")
        sub(/[[:space:]].*/, "", uri)
        offer(uri, field("suites"), field("components"), field("signed-by"))
      }
      split("", fields)
      nfields = 0
    }
    FNR == 1 { stanza_end() }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^[[:space:]]*#/) next
      if ($0 ~ /^[[:space:]]*$/) { stanza_end(); next }
      if ($0 ~ /^[[:space:]]/) { fields[last] = fields[last] " " $0; next }
      last = tolower(substr($0, 1, index($0, ":") - 1))
      fields[last] = substr($0, index($0, ":") + 1)
      nfields++
      next
    }
    $1 == "deb" {
      line = $0
      sub(/#.*/, "", line)
      options = ""
      if (match(line, /\[[^]]*\]/)) {
        options = substr(line, RSTART + 1, RLENGTH - 2)
        line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH)
      }
      n = split(line, word, /[[:space:]]+/)
      if (word[1] == "") { for (i = 1; i < n; i++) word[i] = word[i + 1]; n-- }
      components = ""
      for (i = 4; i <= n; i++) if (word[i] != "") components = components (components == "" ? "" : " ") word[i]
      signed = ""
      if (match(options, /signed-by=[^[:space:]]+/)) signed = substr(options, RSTART + 10, RLENGTH - 10)
      offer(word[2], word[3], components, signed)
    }
    END { stanza_end(); if (best != "") print best }
  ' "${files[@]}" /dev/null) || return 1
  [ -n "$entry" ] || return 1
  local uri suite components signed
  IFS='|' read -r uri suite components signed <<< "$entry"
  printf '%s\n' "Types: deb-src" "URIs: $uri" "Suites: $suite" "Components: $components"
  [ -z "$signed" ] || printf 'Signed-By: %s\n' "$signed"
}
