#!/usr/bin/env bash
# The README and the manual page describe every option the program's --help
# lists, the keys of the settings screen and window mode, and each exit
# status. Arguments: the program, the source tree.
set -euo pipefail
program="$1"
src="$2"
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
help="$("$program" --help)"
readme="$(cat "$src/README.md")"
# The manual page without roff's escapes: \-\-no\-music reads --no-music.
manual="$(sed 's/\\//g' "$src/packaging/huepad-k.6.in")"
options="$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u)"
[ "$(wc -l <<<"$options")" -ge 10 ] || fail "--help lists too few options: $options"
for option in $options Ctrl+Shift+S F11; do
  grep -qF -- "$option" <<<"$readme" || fail "README.md does not name $option"
  grep -qF -- "$option" <<<"$manual" || fail "huepad-k.6 does not name $option"
done
for status in 0 1 2 3 4; do
  grep -q "^.B $status\$" <<<"$manual" || fail "huepad-k.6: exit status $status not described"
  grep -qE "(^|[ ;,])$status (when|for)" <<<"$readme" || fail "README.md: exit status $status not described"
done
[ "$failures" -eq 0 ] || exit 1
echo "ok"
