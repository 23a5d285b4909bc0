#!/usr/bin/env bash
# Builds the Debian package with cpack and checks it without installing it:
# what it holds (and nothing of the build or tests), the dependency names, the
# menu entry and the software centre entry through their validators, the
# manual pages, the icons, and that --help and --version answer and start
# nothing. Arguments: the build folder, a scratch folder.
set -euo pipefail
build="$1"
scratch="$2"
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
  /usr/bin/huepad /usr/bin/huepad-k /usr/bin/huepad-tool
  /usr/share/applications/huepad-k.desktop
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
for f in "${required[@]}"; do grep -qxF "$f" "$scratch/contents.txt" || fail "missing $f"; done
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
desktop-file-validate "$tree/usr/share/applications/huepad-k.desktop" || fail "desktop-file-validate"
if [ -n "$metainfo" ]; then
  appstreamcli validate --no-net "$tree$metainfo" || fail "appstreamcli validate --no-net"
  xml="$tree$metainfo"
  grep -q '<content_rating type="oars-1.1"' "$xml" || fail "metainfo has no content rating"
  grep -q '<screenshot type="default">' "$xml" || fail "metainfo has no screenshot"
  for category in Education Game KidsGame; do
    grep -q "<category>$category</category>" "$xml" || fail "metainfo lacks category $category"
  done
  grep -q "<release version=\"$version\"" "$xml" || fail "metainfo release is not $version"
  grep -q '<launchable type="desktop-id">huepad-k.desktop</launchable>' "$xml" || fail "metainfo launchable"
fi
grep -q '^Categories=.*Education' "$tree/usr/share/applications/huepad-k.desktop" || fail "menu entry not in Education"

# Manual pages: compressed roff with the name, the version and the options.
for page in man6/huepad-k.6.gz man1/huepad-tool.1.gz; do
  text="$(zcat "$tree/usr/share/man/$page")" || { fail "$page is not gzip"; continue; }
  grep -q "^\.TH .*\"Huepad K $version\"" <<<"$text" || fail "$page: no .TH line with version $version"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS; do
    grep -q "^\.SH $section" <<<"$text" || fail "$page: no $section section"
  done
  grep -q 'version' <<<"$text" || fail "$page: --version not described"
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
