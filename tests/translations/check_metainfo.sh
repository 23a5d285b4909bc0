#!/usr/bin/env bash
# The translated software centre's entry passes AppStream's validator with
# nothing to say, carries every language's summary, description, caption,
# developer and keywords, and keeps the English ones as written.
# $1: the build's packaging folder, $2: the metainfo's source, $3: the list
# of languages.
set -euo pipefail
xmls=("$1"/*.metainfo.xml)
[ "${#xmls[@]}" -eq 1 ] && [ -f "${xmls[0]}" ] || { echo "not one metainfo file in $1: ${xmls[*]}"; exit 1; }
xml="${xmls[0]}"
source="$2"
fail=0
out="$(appstreamcli validate --pedantic --no-net --no-color "$xml" 2>&1)" || fail=1
grep -qvE 'Validation was successful' <<<"$out" && { echo "appstreamcli says: $out"; fail=1; }
count() { grep -c -- "$1" "$xml" || true; }
for lang in $(grep -E '^[A-Za-z_]+$' "$3"); do
  for element in summary caption developer_name; do
    [ "$(count "<$element xml:lang=\"$lang\">.")" -eq 1 ] || { echo "$element[$lang] missing"; fail=1; }
  done
  # Both paragraphs of the description and the four keywords.
  [ "$(count "<p xml:lang=\"$lang\">.")" -eq 2 ] || { echo "description[$lang] is not two paragraphs"; fail=1; }
  [ "$(count "<keyword xml:lang=\"$lang\">.")" -eq 4 ] || { echo "keywords[$lang] are not four"; fail=1; }
done
# The name is the program's own in every language.
[ "$(count '<name')" -eq 1 ] || { echo "the name is translated"; fail=1; }
# The English texts are the source's.
for element in summary caption developer_name; do
  english="$(grep -o "<$element>[^<]*</$element>" "$source")"
  grep -qF -- "$english" "$xml" || { echo "English $element changed: $english"; fail=1; }
done
exit "$fail"
