#!/usr/bin/env bash
# po/man/check.sh fails when the English manual page changes and the
# catalogues do not follow: a changed sentence (fuzzy in every language) and
# a new paragraph (untranslated) are each named. $1: the source tree.
set -euo pipefail
src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
for change in 's/^Turn the page\.$/Turn to the next page./' '/^Clear the page\.$/a .PP\nA paragraph no translator has seen.'; do
  rm -rf "$work/tree" && mkdir -p "$work/tree/packaging"
  cp -r "$src/po" "$work/tree/"
  sed "$change" "$src/packaging/huepad-k.6.in" >"$work/tree/packaging/huepad-k.6.in"
  cmp -s "$src/packaging/huepad-k.6.in" "$work/tree/packaging/huepad-k.6.in" && { echo "FAILED: '$change' changed nothing"; exit 1; }
  if out="$(bash "$src/po/man/check.sh" "$work/tree" 2>&1)"; then
    echo "FAILED: the check passed after '$change'"; failures=$((failures + 1)); continue
  fi
  for lang in $(grep -E '^[A-Za-z_]+$' "$src/po/LINGUAS"); do
    grep -q "^po/man/$lang.po: behind the English page" <<<"$out" || { echo "FAILED: $lang not named: $out"; failures=$((failures + 1)); }
  done
done
[ "$failures" -eq 0 ] || exit 1
echo ok
