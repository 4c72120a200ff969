#!/usr/bin/env bash
# The options and keys that `orlesk --help` lists are the ones the manual
# page and the README describe, and the version it prints heads the change
# log and the manual page. Every difference is named, with where to mend it.
# Usage: docs_match_help.sh ORLESK SOURCE_DIR
set -euo pipefail
orlesk="$1"
src="$2"
man="$src/docs/orlesk.1"
readme="$src/README.md"
changelog="$src/CHANGELOG.md"
help="$("$orlesk" --help)"
failures=0
fail() {
  echo "DIFFERS: $*"
  failures=$((failures + 1))
}

# Key names: the first column of a key line, split at ", "; the minus sign
# and troff's escapes read as plain text.
split_names() { sed -e 's/−/-/g' -e 's/, /\n/g' | sed -e 's/^ *//' -e 's/ *$//' | grep -v '^$' || true; }
help_keys="$(sed -n '/^Keys and mouse in the window:/,$p' <<<"$help" | tail -n +2 |
  sed -nE 's/^  ([^ ]+( [^ ]+)*)  +.*$/\1/p' | split_names)"
man_section() { awk -v s="$1" '/^\.SH /{on = ($0 == ".SH " s); next} on' "$man"; }
# The line after each .TP in a section of the manual page, as plain text.
man_headers() {
  man_section "$1" | awk 'p {print; p = 0} /^\.TP/ {p = 1}' |
    sed -E -e 's/^\.(B|BR|BI|I|IR|RB) //' -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' \
      -e 's/"//g' -e 's/ +/ /g' -e 's/ ,/,/g'
}
man_keys="$(man_headers "KEYS AND MOUSE" | split_names)"
readme_keys="$(sed -n '/^| key | effect |/,/^$/p' "$readme" | tail -n +3 |
  sed -nE 's/^\| ([^|]*[^ |]) *\|.*$/\1/p' | split_names)"

# A described name matches a listed one when it is the same or goes on after
# it with a space ("left drag in the panel" describes "left drag").
matches() { [[ $1 == "$2" || $1 == "$2 "* ]]; }
covers() {  # covers NAME LIST: some entry of LIST describes NAME
  local entry
  while IFS= read -r entry; do matches "$entry" "$1" && return 0; done <<<"$2"
  return 1
}
described() {  # described ENTRY LIST: ENTRY describes some name of LIST
  local name
  while IFS= read -r name; do matches "$1" "$name" && return 0; done <<<"$2"
  return 1
}
compare_keys() {  # compare_keys WHERE LIST
  local k
  while IFS= read -r k; do
    covers "$k" "$2" || fail "$1 lacks the key '$k', which orlesk --help lists"
  done <<<"$help_keys"
  while IFS= read -r k; do
    [ -z "$k" ] || described "$k" "$help_keys" ||
      fail "$1 describes the key '$k', which orlesk --help does not list"
  done <<<"$2"
}
[ -n "$help_keys" ] || fail "orlesk --help lists no keys after 'Keys and mouse in the window:'"
compare_keys "docs/orlesk.1 (KEYS AND MOUSE)" "$man_keys"
compare_keys "README.md (the key table)" "$readme_keys"

help_options="$(sed -n '/^Options:/,/^$/p' <<<"$help" | grep -oE '^  (-[a-zA-Z],)?--[a-zA-Z0-9-]+' |
  grep -oE -- '--[a-zA-Z0-9-]+')"
man_options="$(man_headers OPTIONS | grep -oE -- '--[a-zA-Z0-9-]+' || true)"
# The README's synopsis lines name the options of each way to run.
readme_synopsis_options="$(grep -E '^    (build/)?orlesk( |$)' "$readme" |
  grep -oE -- '--[a-zA-Z0-9-]+' | sort -u || true)"
[ -n "$help_options" ] || fail "orlesk --help lists no options under 'Options:'"
while IFS= read -r o; do
  grep -qx -- "$o" <<<"$man_options" || fail "docs/orlesk.1 (OPTIONS) lacks $o, which orlesk --help lists"
  grep -qE -- "$o([^a-zA-Z0-9-]|$)" "$readme" || fail "README.md never mentions $o, which orlesk --help lists"
done <<<"$help_options"
for o in $man_options; do
  grep -qx -- "$o" <<<"$help_options" || fail "docs/orlesk.1 (OPTIONS) describes $o, which orlesk --help does not list"
done
for o in $readme_synopsis_options; do
  grep -qx -- "$o" <<<"$help_options" || fail "README.md shows $o in a synopsis, which orlesk --help does not list"
done

version="$("$orlesk" --version | sed -n 's/^orlesk //p')"
logged="$(sed -nE 's/^## ([0-9][0-9.]*).*$/\1/p' "$changelog" | head -n 1)"
[ "$logged" = "$version" ] ||
  fail "CHANGELOG.md's newest entry is '${logged:-none}', orlesk --version prints '$version'"
grep -qE "^\.TH ORLESK 1 [^ ]+ \"orlesk $version\"" "$man" ||
  fail "docs/orlesk.1's .TH line does not name orlesk $version"

if [ "$failures" -gt 0 ]; then
  echo "A new option or key goes into orlesk --help (src/shell/main.cpp, src/shell/key_help.cpp),"
  echo "the OPTIONS or KEYS AND MOUSE section of docs/orlesk.1 and the README's options or key table."
  exit 1
fi
echo "orlesk --help, docs/orlesk.1 and README.md agree on $(wc -l <<<"$help_options") options and" \
  "$(wc -l <<<"$help_keys") keys; version $version"
