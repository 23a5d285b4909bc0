#!/usr/bin/env bash
# Installs what building, running and testing Huepad K needs on Debian 12.
# Run as root (or with sudo). Installs only packages that are missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libx11-dev libxext-dev libxrender-dev
  libfluidsynth-dev timgm6mb-soundfont librtmidi-dev
  libcups2-dev libcairo2-dev libpango1.0-dev librsvg2-dev
  libgdk-pixbuf-2.0-dev   # page-import reads PNG and JPEG pictures with it
  fonts-liberation fonts-sil-andika fonts-dejavu-core
  abcmidi
  gettext   # msgfmt compiles the translations; xgettext checks they cover every text
  po4a      # translates the manual page
  appstream # its rules of what is translatable in the software centre's entry (msgfmt --xml)
  file   # the package build (cpack) tells programs from other files with it
)
if [ "${1:-}" = "--test" ]; then
  # What the tests drive the real program with: an X server, input, screenshots,
  # a print service with a PDF printer, and a compiler for the fuzz targets;
  # the validator of the menu entry (appstream, already above, validates the
  # software centre's entry);
  # lintian, which checks the package as a distribution would; a Wayland
  # compositor to run the program on SDL's Wayland driver.
  packages+=(xvfb xauth xdotool x11-utils imagemagick cups cups-client weston
             printer-driver-cups-pdf ghostscript poppler-utils clang libclang-rt-14-dev
             fonts-wqy-microhei   # a CJK face, for the test of text that falls back to one
             libxfixes-dev desktop-file-utils lintian)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
