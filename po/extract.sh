#!/usr/bin/env bash
# Writes the template of every translatable text (huepad-k.pot) from the
# program's sources to the file named by $1 (default: po/huepad-k.pot).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/po/huepad-k.pot}"
cd "$root"
list="$(mktemp)"
trap 'rm -f "$list"' EXIT
find app dialogs pages platform print settings ui util music sound \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort >"$list"
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=Tr --keyword=TR_NOOP \
  --keyword=TrFormat:1 --flag=TrFormat:1:c-format \
  --package-name=huepad-k --msgid-bugs-address=https://huepad-k.github.io \
  --sort-by-file --add-location=file --files-from="$list" -o "$out"
# The menu entry's Name, GenericName, Comment and Keywords.
xgettext --language=Desktop --join-existing --sort-by-file --add-location=file \
  --package-name=huepad-k resources/huepad-k.desktop -o "$out"
# The software centre's entry: its summary, description, keywords, caption
# and developer, by AppStream's own rules for what is translatable.
its=/usr/share/gettext/its/metainfo.its
[ -f "$its" ] || { echo "extract.sh: $its is missing (gettext)" >&2; exit 1; }
xgettext --its="$its" --join-existing --sort-by-file --add-location=file \
  --package-name=huepad-k packaging/huepad-k.metainfo.xml.in -o "$out"
