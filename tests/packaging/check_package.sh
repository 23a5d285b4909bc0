#!/usr/bin/env bash
# Builds the Debian package with cpack and checks it without installing it:
# lintian --pedantic (no error, no warning), what it holds (and nothing of the
# build or tests), the licence and changelog, the dependency names, the menu
# entry and the software centre entry through their validators (no hint
# either), the manual pages, the icons, the hardening of the two programs,
# and that --help and --version answer and start nothing. Arguments: the
# build folder, a scratch folder, and 1 where the build has the hardening
# flags (a Debug or sanitizer build has not: 0).
set -euo pipefail
build="$1"
scratch="$2"
hardened="${3:-1}"
rm -rf "$scratch" && mkdir -p "$scratch"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -f "$build"/huepad-k_*.deb
cpack -G DEB --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; exit 1; }
debs=("$build"/huepad-k_*_"$(dpkg --print-architecture)".deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no build/huepad-k_<version>_<arch>.deb"; ls "$build"; exit 1; }
deb="${debs[0]}"

# One version everywhere: the file name, the control file, the program, the tool.
version="$(dpkg-deb -f "$deb" Version)"
[ "$(basename "$deb")" = "huepad-k_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"
[ "$("$build/huepad" --version)" = "Huepad K $version" ] || fail "huepad --version: $("$build/huepad" --version)"
[ "$("$build/huepad-tool" --version)" = "huepad-tool (Huepad K) $version" ] ||
  fail "huepad-tool --version: $("$build/huepad-tool" --version)"

# Contents.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/contents.txt"
required=(
  /usr/libexec/huepad-k/huepad /usr/bin/huepad-k /usr/bin/huepad-tool
  /usr/share/applications/huepad-k.desktop
  /usr/share/doc/huepad-k/copyright /usr/share/doc/huepad-k/changelog.gz
  /usr/share/man/man6/huepad-k.6.gz /usr/share/man/man1/huepad-tool.1.gz
  /usr/share/huepad-k/pristine/HPDK.mid
  /usr/share/huepad-k/resources/HPDIcon.bmp /usr/share/huepad-k/resources/EditCursor.bmp
  /usr/share/huepad-k/resources/bitmaps/TopBottomBorder.bmp /usr/share/huepad-k/resources/bitmaps/IntroScr.bmp
)
for size in 16 22 24 32 48 64 128 256; do
  required+=("/usr/share/icons/hicolor/${size}x${size}/apps/huepad-k.png")
done
for page in 0006 0011 0014 0022 0049 0000; do
  for layer in a b c; do required+=("/usr/share/huepad-k/pristine/SaveK001/p$page$layer.hpk"); done
done
for n in $(seq 38); do required+=("/usr/share/huepad-k/resources/waves/$n.wav"); done
# The manual page in every language the program speaks.
src="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
languages="$(grep -E '^[A-Za-z_]+$' "$src/po/LINGUAS")"
for lang in $languages; do required+=("/usr/share/man/$lang/man6/huepad-k.6.gz"); done
for f in "${required[@]}"; do grep -qxF "$f" "$scratch/contents.txt" || fail "missing $f"; done
# On the PATH only what a user types: the launcher and the tool.
on_path="$(grep -E '^/usr/(s?bin|games)/.' "$scratch/contents.txt" | sort | tr '\n' ' ')"
[ "$on_path" = "/usr/bin/huepad-k /usr/bin/huepad-tool " ] || fail "programs on the PATH: $on_path"
metainfo="$(grep -E '^/usr/share/metainfo/[^/]+\.metainfo\.xml$' "$scratch/contents.txt" || true)"
[ -n "$metainfo" ] || fail "no metainfo file in /usr/share/metainfo"
# Nothing of the build, the tests or a development package, and nothing outside /usr.
if grep -vE '^/usr(/|$)|^/$' "$scratch/contents.txt"; then fail "files outside /usr (above)"; fi
if grep -E '/include/|\.a$|\.cmake$|/(tests?|bench|fuzz)/|test_|huepad-gen|CMakeFiles' "$scratch/contents.txt"; then
  fail "build or test files in the package (above)"
fi

# Dependencies: the shared libraries of the two programs (from dpkg-shlibdeps),
# the SoundFont and the font; nothing of the tool chain.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
IFS=',' read -ra deps <<<"$depends"
names=()
for d in "${deps[@]}"; do names+=("$(echo "$d" | awk '{print $1}')"); done
# huepad-tool page-import reads the parents' pictures with librsvg and gdk-pixbuf.
for want in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfluidsynth3 librtmidi6 libfontconfig1 libstdc++6 libc6 \
  librsvg2-2 libgdk-pixbuf-2.0-0 timgm6mb-soundfont fonts-liberation; do
  # Not through a pipe into grep -q: under pipefail its early exit would fail
  # the writer of a long list.
  [[ " ${names[*]} " == *" $want "* ]] || fail "Depends lacks $want"
done
# Any General MIDI SoundFont will do, TimGM6mb first.
grep -qE '(^|, )timgm6mb-soundfont \| sf2-soundfont-gm(,|$)' <<<"$depends" ||
  fail "Depends does not offer any GM SoundFont after TimGM6mb: $depends"
[ "$(dpkg-deb -f "$deb" Section)" = "education" ] || fail "Section: $(dpkg-deb -f "$deb" Section)"
maintainer="$(dpkg-deb -f "$deb" Maintainer)"
[[ "$maintainer" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fail "Maintainer without an address: $maintainer"

# What a distribution's packager runs first. Info tags are allowed (each
# one left is explained in the notes of the release); errors and warnings
# are not. lintian refuses nothing as root, it only says so.
if command -v lintian >/dev/null; then
  lintian --pedantic --display-info "$deb" >"$scratch/lintian.txt" 2>&1 || true
  grep -v 'running with root privileges' "$scratch/lintian.txt" || true
  if grep -qE '^[EW]: ' "$scratch/lintian.txt"; then fail "lintian reports errors or warnings (above)"; fi
else
  fail "lintian is not installed (scripts/install-deps.sh --test)"
fi
for n in "${names[@]}"; do
  case "$n" in
    *-dev | cmake* | ninja* | build-essential | g++* | gcc | gcc-* | clang* | googletest | libgtest* | libgmock* | \
      libbenchmark* | abcmidi | xvfb | xdotool | imagemagick* | librsvg2-bin)
      fail "Depends names a build or test package: $n" ;;
  esac
done

# The entries a desktop and a software centre read, through their validators.
tree="$scratch/tree"
dpkg-deb -x "$deb" "$tree"
# The validators pass with nothing to say, not even a hint.
out="$(desktop-file-validate "$tree/usr/share/applications/huepad-k.desktop" 2>&1)" || fail "desktop-file-validate"
[ -z "$out" ] || fail "desktop-file-validate says: $out"
if [ -n "$metainfo" ]; then
  out="$(appstreamcli validate --pedantic --no-net --no-color "$tree$metainfo" 2>&1)" ||
    fail "appstreamcli validate --pedantic --no-net"
  grep -qvE 'Validation was successful' <<<"$out" && fail "appstreamcli validate --pedantic says: $out"
  xml="$tree$metainfo"
  grep -q '<content_rating type="oars-1.1"' "$xml" || fail "metainfo has no content rating"
  grep -q '<screenshot type="default">' "$xml" || fail "metainfo has no screenshot"
  for category in Education Art; do
    grep -q "<category>$category</category>" "$xml" || fail "metainfo lacks category $category"
  done
  grep -q '<project_license>GPL-3.0-or-later</project_license>' "$xml" || fail "metainfo licence"
  grep -q '<metadata_license>CC0-1.0</metadata_license>' "$xml" || fail "metainfo's own licence"
  grep -q "<release version=\"$version\"" "$xml" || fail "metainfo release is not $version"
  grep -q '<launchable type="desktop-id">huepad-k.desktop</launchable>' "$xml" || fail "metainfo launchable"
fi
entry="$tree/usr/share/applications/huepad-k.desktop"
grep -qx 'Categories=Education;Art;' "$entry" || fail "menu entry categories: $(grep '^Categories=' "$entry")"
# A dock matches the running window to this entry by its class, which the
# program sets to the entry's name.
grep -qx 'StartupWMClass=huepad-k' "$entry" || fail "menu entry without StartupWMClass=huepad-k"

# The licence and the history where a packager looks.
doc="$tree/usr/share/doc/huepad-k"
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not machine-readable"
grep -qx 'License: GPL-3+' "$doc/copyright" || fail "copyright names no GPL-3+"
top="$(zcat "$doc/changelog.gz" | head -1)" || fail "changelog.gz is not gzip"
[[ "$top" == "huepad-k ($version) "* ]] || fail "changelog's latest entry is not $version: $top"

# The distribution's hardening in both programs: position-independent,
# relocations read-only and bound at start, the stack protector and the
# fortified C library calls in use.
for program in usr/libexec/huepad-k/huepad usr/bin/huepad-tool; do
  [ "$hardened" = 1 ] || break
  elf="$tree/$program"
  # (Each read whole first: grep -q leaving early would fail the pipe.)
  grep -qE 'Type:[[:space:]]+DYN' <<<"$(readelf -h "$elf")" || fail "$program is not position-independent"
  grep -q 'GNU_RELRO' <<<"$(readelf -lW "$elf")" || fail "$program has no RELRO segment"
  grep -qE 'BIND_NOW|FLAGS_1.*NOW' <<<"$(readelf -dW "$elf")" || fail "$program does not bind at start (-z now)"
  symbols="$(readelf --dyn-syms -W "$elf")"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
  grep -qE '__[a-z_]+_chk(@|$| )' <<<"$symbols" || fail "$program calls no fortified function"
  grep -q '\.debug_info' <<<"$(readelf -SW "$elf")" && fail "$program is not stripped"
done

# Manual pages: compressed roff with the name, the version and the options.
for page in man6/huepad-k.6.gz man1/huepad-tool.1.gz; do
  text="$(zcat "$tree/usr/share/man/$page")" || { fail "$page is not gzip"; continue; }
  grep -q "^\.TH .*\"Huepad K $version\"" <<<"$text" || fail "$page: no .TH line with version $version"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS; do
    grep -q "^\.SH $section" <<<"$text" || fail "$page: no $section section"
  done
  grep -q 'version' <<<"$text" || fail "$page: --version not described"
done
# The translated ones: the same version, every section, and their own words.
english_name="$(zcat "$tree/usr/share/man/man6/huepad-k.6.gz" | grep -A1 '^\.SH NAME' | tail -1)"
for lang in $languages; do
  page="$lang/man6/huepad-k.6.gz"
  text="$(zcat "$tree/usr/share/man/$page")" || { fail "$page is not gzip"; continue; }
  grep -q "^\.TH .*\"Huepad K $version\"" <<<"$text" || fail "$page: no .TH line with version $version"
  [ "$(grep -c '^\.SH ' <<<"$text")" -eq "$(zcat "$tree/usr/share/man/man6/huepad-k.6.gz" | grep -c '^\.SH ')" ] ||
    fail "$page: not the English page's sections"
  grep -qxF -- "$english_name" <<<"$text" && fail "$page: its NAME line is the English one"
  grep -qF -- '--lang' <<<"$(sed 's/\\//g' <<<"$text")" || fail "$page: --lang not described"
done

# Icons: PNG pictures of the size their folder says.
for size in 16 22 24 32 48 64 128 256; do
  info="$(file -b "$tree/usr/share/icons/hicolor/${size}x${size}/apps/huepad-k.png")"
  [[ "$info" == "PNG image data, $size x $size,"* ]] || fail "icon ${size}x${size}: $info"
done

# --help and --version of the launcher (from the unpacked tree, as installed)
# answer and start nothing: no display is needed and the user's folder is not made.
home="$scratch/home"
mkdir -p "$home"
for arg in --help -h --version; do
  out="$(env -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" "$tree/usr/bin/huepad-k" "$arg" 2>&1)" ||
    fail "huepad-k $arg ended with $?"
  case "$arg" in
    --version) [ "$out" = "Huepad K $version" ] || fail "huepad-k --version said: $out" ;;
    *) grep -q '^Usage: huepad-k' <<<"$out" || fail "huepad-k $arg said: $out" ;;
  esac
done
[ -z "$(ls -A "$home")" ] || fail "huepad-k --help/--version made files in HOME: $(find "$home")"
out="$("$tree/usr/bin/huepad-tool" --help)" || fail "huepad-tool --help ended with $?"
grep -q 'page-fill' <<<"$out" || fail "huepad-tool --help lists no commands: $out"

if [ "$failures" -gt 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "ok: $(basename "$deb"), $(wc -l <"$scratch/contents.txt") entries"
