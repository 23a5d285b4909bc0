#!/usr/bin/env bash
# Writes the template of every translatable text (huepad-k.pot) from the
# program's sources to the file named by $1 (default: po/huepad-k.pot).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/po/huepad-k.pot}"
cd "$root"
list="$(mktemp)"
trap 'rm -f "$list"' EXIT
# tools/gen draws the words inside pictures: say(place, text) gives the
# place as the text's context, and a "Translators:" comment the box it has.
find app dialogs pages platform print settings ui util music sound tools/gen \( -name '*.cpp' -o -name '*.h' \) |
  LC_ALL=C sort >"$list"
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=Tr --keyword=TR_NOOP \
  --keyword=TrFormat:1 --flag=TrFormat:1:c-format --keyword=say:1c,2 --add-comments=Translators: \
  --package-name=huepad-k --msgid-bugs-address=https://huepad-k.github.io \
  --sort-by-file --add-location=file --files-from="$list" -o "$out"
# The menu entry's Name, GenericName, Comment and Keywords.
xgettext --language=Desktop --join-existing --sort-by-file --add-location=file \
  --package-name=huepad-k resources/huepad-k.desktop -o "$out"
