#!/usr/bin/env bash
# Runs Huepad K in the user's own data folder, $XDG_DATA_HOME/huepad-k
# (~/.local/share/huepad-k by default). On every start, the pages and the
# music as shipped are copied there where they are missing; a page that is
# already there (a child's colouring) is never overwritten.
#
# Works from the build tree (scripts/launch.sh next to build/) and installed
# (<prefix>/bin/huepad-k, with the program in <prefix>/libexec/huepad-k/huepad
# and the pages in <prefix>/share/huepad-k/pristine).
set -euo pipefail
here="$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")" && pwd)"
if [ -x "$here/../libexec/huepad-k/huepad" ] && [ -d "$here/../share/huepad-k/pristine" ]; then
  program="$here/../libexec/huepad-k/huepad"
  pristine="$here/../share/huepad-k/pristine"
elif [ -x "$here/../build/huepad" ] && [ -d "$here/../build/pristine" ]; then
  program="$here/../build/huepad"
  pristine="$here/../build/pristine"
else
  echo "huepad-k: cannot find the program and its pages next to $here" >&2
  exit 1
fi

# Every argument goes to the program. --help and --version are answered by
# it before anything is copied, and so is a wrong option (exit status 2).
# A --config file named relative to where huepad-k was started is made
# absolute, since the program runs in the data folder. The value of --lang
# goes with it, whatever it looks like (the program checks it).
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help | --version) exec "$program" "$1" ;;
    --lang)
      [ $# -gt 1 ] || exec "$program" "${args[@]}" "$1" # no language: the program says so and ends with 2
      args+=("$1" "$2")
      shift 2
      continue
      ;;
    --config)
      args+=("$1")
      shift
      if [ $# -gt 0 ]; then
        case "$1" in /*) args+=("$1") ;; "") args+=("") ;; *) args+=("$PWD/$1") ;; esac
        shift
      fi
      continue
      ;;
    --config=?*)
      f="${1#--config=}"
      case "$f" in /*) args+=("$1") ;; *) args+=("--config=$PWD/$f") ;; esac
      ;;
    -*) args+=("$1") ;;
    *) exec "$program" "$1" ;; # not an option: the program says so and ends with 2
  esac
  shift
done
# Options are checked before the pages are copied: a wrong one starts nothing.
value=0
for a in "${args[@]}"; do
  if [ "$value" = 1 ]; then
    value=0
    continue
  fi
  case "$a" in
    --lang) value=1 ;;
    --windowed | --fullscreen | --no-music | --no-sound | --no-print | --no-quit | --config | --config=?* | --no-system-config | --lang=* | /*) ;;
    *) exec "$program" "${args[@]}" ;;
  esac
done

data="${XDG_DATA_HOME:-$HOME/.local/share}/huepad-k"
mkdir -p "$data/SaveK001"

# Copies $1 to $2 unless $2 exists; through a temporary file, so an
# interrupted copy never leaves half a page behind.
seed() {
  [ -e "$2" ] && return 0
  local tmp="$2.seed.$$"
  cp "$1" "$tmp" && mv -n "$tmp" "$2"
  rm -f "$tmp"
}
for page in "$pristine"/SaveK001/*; do
  [ -f "$page" ] && seed "$page" "$data/SaveK001/$(basename "$page")"
done
seed "$pristine/HPDK.mid" "$data/HPDK.mid"

cd "$data"
exec "$program" "${args[@]}"
