#!/usr/bin/env bash
# Checks every translation against the program's sources: each language in
# LINGUAS has a catalogue, each catalogue is in LINGUAS, and merged with the
# texts the sources hold today it is complete (no untranslated or fuzzy
# text, none left over), with format directives matching the English ones
# (msgfmt --check). $1: another po folder to check (default: this one).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
po="${1:-$root/po}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck source=check_catalogue.sh
source "$root/po/check_catalogue.sh"
bash "$root/po/extract.sh" "$work/fresh.pot" 2>/dev/null
fail=0
languages=$(grep -E '^[A-Za-z_]+$' "$po/LINGUAS" || true)
[ -n "$languages" ] || { echo "no language listed in $po/LINGUAS"; exit 1; }
for file in "$po"/*.po; do
  [ -e "$file" ] || continue
  lang="$(basename "$file" .po)"
  grep -qx "$lang" <<<"$languages" || { echo "$lang.po: not listed in LINGUAS"; fail=1; }
done
for lang in $languages; do
  file="$po/$lang.po"
  [ -f "$file" ] || { echo "$lang: listed in LINGUAS but $lang.po is missing"; fail=1; continue; }
  if ! msgfmt --check -o /dev/null "$file" 2>"$work/err"; then
    echo "$lang.po: msgfmt --check fails:"; cat "$work/err"; fail=1; continue
  fi
  # Merged with today's texts, so the flags (c-format) come from the sources.
  msgmerge --quiet --no-fuzzy-matching "$file" "$work/fresh.pot" -o "$work/$lang.po"
  check_merged "$lang.po" "$work/$lang.po" incomplete "texts the program no longer has" || fail=1
done
[ "$fail" -eq 0 ] && echo "translations complete: $(echo $languages)"
exit "$fail"
