#!/usr/bin/env bash
# $1: the built menu entry, $2: the list of languages.
set -euo pipefail
entry="$1"
fail=0
desktop-file-validate "$entry" || fail=1
for lang in $(grep -E '^[A-Za-z_]+$' "$2"); do
  for key in Name GenericName Comment Keywords; do
    grep -q "^$key\[$lang\]=." "$entry" || { echo "$key[$lang] missing"; fail=1; }
  done
done
# The English entry is unchanged.
grep -qx 'GenericName=Colouring pages for children' "$entry" || { echo "English GenericName changed"; fail=1; }
exit "$fail"
