#!/usr/bin/env bash
# On a display smaller than the screen (run under xvfb-run at 800 x 600),
# --windowed gives a window as large as fits with the screen's shape, the
# screen scaled down into it; SIGTERM ends it with 0.
# Arguments: the program, the pristine folder, the folder for screenshots.
set -euo pipefail
program="$1"
pristine="$2"
shots="$3"
mkdir -p "$shots"
work="$(mktemp -d /tmp/huepad-small-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cp -r "$pristine/." "$work/" && chmod -R u+w "$work"
mkdir -p "$work/run" && chmod 700 "$work/run"
cd "$work"
HOME="$work" XDG_RUNTIME_DIR="$work/run" SDL_AUDIODRIVER=dummy "$program" --windowed --no-system-config &
pid=$!
window="$(xdotool search --sync --name '^Huepad K$' | head -1)"
size=""
for _ in $(seq 100); do
  size="$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
  [ "$size" = "800x600" ] && break
  sleep 0.1
done
sleep 1
import -window root -depth 8 "$shots/window-800x600.png"
kill -TERM "$pid"
wait "$pid" || { echo "FAILED: ended with $? on SIGTERM"; exit 1; }
[ "$size" = "800x600" ] || { echo "FAILED: the window is $size, not 800x600"; exit 1; }
echo ok
