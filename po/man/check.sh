#!/usr/bin/env bash
# Checks the translations of the manual page huepad-k(6) against the English
# page as it is now: po4a.cfg names exactly the languages of po/LINGUAS, each
# has a catalogue here, and merged with the page's paragraphs of today each
# catalogue is complete (nothing untranslated or fuzzy, nothing left over)
# and msgfmt --check clean. So a change to the English page fails here until
# every language follows it (po4a --no-translations po/man/po4a.cfg, then
# translate what it marks). $1: another source tree to check (default: this one).
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck source=../check_catalogue.sh
source "$(dirname "$0")/../check_catalogue.sh"
fail=0
languages="$(grep -E '^[A-Za-z_]+$' "$root/po/LINGUAS" | sort | tr '\n' ' ')"
configured="$(sed -n 's/^\[po4a_langs\]//p' "$root/po/man/po4a.cfg" | tr ' ' '\n' | grep . | sort | tr '\n' ' ')"
[ "$languages" = "$configured" ] || { echo "po4a.cfg has languages '$configured', po/LINGUAS '$languages'"; fail=1; }
for file in "$root"/po/man/*.po; do
  [ -e "$file" ] || continue
  lang="$(basename "$file" .po)"
  [[ " $languages" == *" $lang "* ]] || { echo "po/man/$lang.po: not listed in po/LINGUAS"; fail=1; }
done
# po4a merges in a copy of the tree, never in the sources.
mkdir -p "$work/po/man" "$work/packaging"
cp "$root/packaging/huepad-k.6.in" "$work/packaging/"
cp "$root"/po/man/*.po "$root/po/man/po4a.cfg" "$work/po/man/" 2>/dev/null || true
if ! (cd "$work" && po4a --no-translations po/man/po4a.cfg >"$work/po4a.log" 2>&1); then
  echo "po4a fails:"; cat "$work/po4a.log"; exit 1
fi
for lang in $languages; do
  [ -f "$root/po/man/$lang.po" ] || { echo "$lang: listed in po/LINGUAS but po/man/$lang.po is missing"; fail=1; continue; }
  check_merged "po/man/$lang.po" "$work/po/man/$lang.po" "behind the English page" \
    "paragraphs the English page no longer has" || fail=1
done
[ "$fail" -eq 0 ] && echo "manual page translations complete: $languages"
exit "$fail"
