#!/bin/sh
# huepad-tool page-import, page-list and page-remove as a parent uses them.
set -u
tool="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export XDG_DATA_HOME="$work/data" HOME="$work/home"
pages="$work/data/huepad-k/SaveK001"
cat >"$work/house.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300">
<path d="M60 280 V140 L200 30 L340 140 V280 Z M160 280 V200 H240 V280" fill="none" stroke="#000" stroke-width="5"/>
<rect x="90" y="160" width="50" height="50" fill="none" stroke="#000" stroke-width="5"/>
</svg>
SVG

# Wrong calls: usage, exit 2, nothing made.
"$tool" page-import "$work/house.svg" >/dev/null 2>"$work/err"; [ $? -eq 2 ] || fail "no title is a usage error"
grep -q "usage: huepad-tool page-import" "$work/err" || fail "usage text"
"$tool" page-import "$work/house.svg" --title T --threshold 0 >/dev/null 2>&1; [ $? -eq 2 ] || fail "threshold 0"
[ ! -e "$work/data" ] || fail "a wrong call made the folder"

# An unusable picture: its message, exit 1, nothing written.
printf 'hello' >"$work/notes.txt"
"$tool" page-import "$work/notes.txt" --title Notes >/dev/null 2>"$work/err"; [ $? -eq 1 ] || fail "exit 1 for text"
grep -q "not a PNG, JPEG or SVG picture; no page was made" "$work/err" || fail "message for text: $(cat "$work/err")"
[ -z "$(ls -A "$pages" 2>/dev/null)" ] || fail "something was written for an unusable picture"

# Into the user's own page folder by default, under the first free number.
"$tool" page-import "$work/house.svg" --title "Our House" >"$work/out" || fail "import: $(cat "$work/out")"
grep -q "made page 500 \"Our House\" in $pages: 4 regions" "$work/out" || fail "report: $(cat "$work/out")"
for l in a b c t; do [ -f "$pages/p0500$l.hpk" ] || fail "p0500$l.hpk not written"; done
"$tool" page-info "$pages/p0500b.hpk" | grep -q "width=844 height=540 bits=1" || fail "the colour layer"
"$tool" page-import "$work/house.svg" --title "Again" --folder "$work/other" >/dev/null || fail "--folder"
[ -f "$work/other/p0500b.hpk" ] || fail "--folder not used"
"$tool" page-import "$work/house.svg" --title "Twice" >/dev/null || fail "second import"
[ -f "$pages/p0501b.hpk" ] || fail "the second page takes 501"

# A child's colouring of the first page is never replaced.
cp "$work/notes.txt" "$pages/p0502b.hpk"
"$tool" page-import "$work/house.svg" --title "Third" >/dev/null || fail "third import"
cmp -s "$work/notes.txt" "$pages/p0502b.hpk" || fail "a page was replaced"
[ -f "$pages/p0503b.hpk" ] || fail "the third page takes 503"

"$tool" page-list >"$work/list" || fail "page-list"
grep -q "^  500  further page, titled$" "$work/list" || fail "list 500: $(cat "$work/list")"
grep -q "^  502  further page, not shown: no ac file$" "$work/list" || fail "list 502: $(cat "$work/list")"

"$tool" page-remove 6 >/dev/null 2>"$work/err"; [ $? -eq 1 ] || fail "removing one of the six"
"$tool" page-remove 500 >/dev/null || fail "page-remove 500"
for l in a b c t; do [ ! -e "$pages/p0500$l.hpk" ] || fail "p0500$l.hpk left"; done
[ -f "$pages/p0501b.hpk" ] || fail "another page went"
"$tool" page-remove 500 >/dev/null 2>"$work/err"; [ $? -eq 1 ] || fail "removing a page that is not there"
grep -q "no page 500 in $pages" "$work/err" || fail "message for no page"
echo ok
