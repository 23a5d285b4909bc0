#!/usr/bin/env bash
# Writes the template of every translatable text (huepad-k.pot) from the
# program's sources to the file named by $1 (default: po/huepad-k.pot).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/po/huepad-k.pot}"
cd "$root"
list="$(mktemp)"
trap 'rm -rf "$list" "$list.d"' EXIT
# tools/gen draws the words inside pictures: say(place, text) gives the
# place as the text's context, and a "Translators:" comment the box it has.
find app dialogs pages platform print settings ui util music sound tools/gen \( -name '*.cpp' -o -name '*.h' \) |
  LC_ALL=C sort >"$list"
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=Tr --keyword=TR_NOOP \
  --keyword=TrFormat:1 --flag=TrFormat:1:c-format --keyword=say:1c,2 --add-comments=Translators: \
  --package-name=huepad-k --msgid-bugs-address=https://huepad-k.github.io \
  --sort-by-file --add-location=file --files-from="$list" -o "$out"
# The titles of the second book's pages, from the list the generator draws
# them from (the first six are in the program's page table above).
mkdir -p "$list.d/resources/pages"
awk '/^[0-9]+ / && $1 >= 100 { sub(/^[0-9]+ +/, ""); gsub(/"/, "\\\""); 
  print "// Translators: a page title: one line of 154 x 26 pixels."; print "TR_NOOP(\"" $0 "\");" }' \
  resources/pages/titles.txt >"$list.d/resources/pages/titles.txt"
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=TR_NOOP --add-comments=Translators: \
  --join-existing --sort-by-file --add-location=file --directory="$list.d" resources/pages/titles.txt -o "$out"
# The menu entry's Name, GenericName, Comment and Keywords.
xgettext --language=Desktop --join-existing --sort-by-file --add-location=file \
  --package-name=huepad-k resources/huepad-k.desktop -o "$out"
# The software centre's entry: its summary, description, keywords, caption
# and developer, by AppStream's own rules for what is translatable.
its=/usr/share/gettext/its/metainfo.its
[ -f "$its" ] || { echo "extract.sh: $its is missing (gettext)" >&2; exit 1; }
xgettext --its="$its" --join-existing --sort-by-file --add-location=file \
  --package-name=huepad-k packaging/huepad-k.metainfo.xml.in -o "$out"
