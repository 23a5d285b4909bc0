#!/usr/bin/env bash
# The real program's command line and window mode under an X server of
# 1920 x 1080 (run under xvfb-run): a wrong option ends with 2 and starts
# nothing; --windowed gives a window of the screen's size (1024 x 768) where
# clicks land on what they show, also once it is resized; F11 switches to full screen (the screen
# scaled by 1.40625 and centred) and back, remembered in the settings file;
# the settings screen opens on Ctrl+Shift+S (its screenshot is kept); Quit
# ends with 0 and the page clicked is saved.
# Arguments: the program, the page tool, the pristine folder, the folder for
# screenshots.
set -euo pipefail
program="$1"
tool="$2"
pristine="$3"
shots="$4"
mkdir -p "$shots"
work="$(mktemp -d /tmp/huepad-window-XXXXXX)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cp -r "$pristine/." "$work/"
chmod -R u+w "$work"
mkdir -p "$work/run" "$work/home" && chmod 700 "$work/run"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/config" SDL_AUDIODRIVER=dummy
settings="$XDG_CONFIG_HOME/huepad-k/settings.conf"
cd "$work"

# A wrong option: a message with the hint, status 2, no window.
set +e
err="$("$program" --bogus 2>&1 >/dev/null)"
rc=$?
set -e
[ "$rc" -eq 2 ] || fail "--bogus ended with $rc"
grep -q "unknown option '--bogus'" <<<"$err" || fail "--bogus said: $err"
grep -q -- "--help" <<<"$err" || fail "no hint to --help: $err"

# The window's geometry (X Y W H) of the program's window.
geometry() {
  local out
  out="$(xdotool getwindowgeometry --shell "$window")" || return 1
  eval "$out"
  echo "$X $Y $WIDTH $HEIGHT"
}
# Waits until the window has size $1 x $2.
wait_size() {
  for _ in $(seq 100); do
    read -r _ _ w h < <(geometry) || true
    [ "${w:-0}" = "$1" ] && [ "${h:-0}" = "$2" ] && return 0
    sleep 0.1
  done
  fail "the window is ${w:-?} x ${h:-?}, not $1 x $2"
}
# The colour at display pixel (x, y) of a fresh screenshot.
pixel() { import -window root -depth 8 -crop "1x1+$1+$2" txt:- 2>/dev/null | tail -1 | grep -o '#[0-9A-F]\{6\}'; }

"$program" --windowed &
pid=$!
window="$(xdotool search --sync --name '^Huepad K$' | head -1)"
wait_size 1024 768
sleep 1
xdotool key Return
sleep 1

# Colour family 3 in the window: its face changes where it shows.
read -r wx wy _ _ < <(geometry)
cx=$((wx + 376 + 30)) cy=$((wy + 9 + 50))
before="$(pixel "$cx" "$cy")"
xdotool mousemove "$cx" "$cy" click 1
sleep 0.5
after="$(pixel "$cx" "$cy")"
[ "$before" != "$after" ] || fail "a click on colour 3 in the window changed nothing ($before)"
import -window root -depth 8 "$shots/window-1920x1080.png"

# The settings screen, looked at from its screenshot.
xdotool key ctrl+shift+s
sleep 1
import -window root -depth 8 "$shots/settings-screen.png"
xdotool key Escape
sleep 0.5

# F11: full screen, the screen scaled by 1.40625 into x 240..1680, remembered.
xdotool key F11
wait_size 1920 1080
sleep 1
grep -qx 'display = fullscreen' "$settings" || fail "F11 not remembered: $(cat "$settings")"
# Colour family 5 (589, 9, 60 x 65) where it shows scaled.
fx=$((240 + (589 + 30) * 1440 / 1024)) fy=$(((9 + 50) * 1080 / 768))
before="$(pixel "$fx" "$fy")"
xdotool mousemove "$fx" "$fy" click 1
sleep 0.5
after="$(pixel "$fx" "$fy")"
[ "$before" != "$after" ] || fail "a click on colour 5 in full screen changed nothing ($before)"
import -window root -depth 8 "$shots/fullscreen-1920x1080.png"

xdotool key F11
wait_size 1024 768
sleep 1
grep -qx 'display = window' "$settings" || fail "F11 back not remembered: $(cat "$settings")"

# Resized to 1280 x 720, the window shows the screen scaled by 0.9375 into
# x 160..1120, and a click on colour family 3 lands there.
xdotool windowsize "$window" 1280 720
wait_size 1280 720
sleep 1
read -r wx wy _ _ < <(geometry)
rx=$((wx + 160 + (376 + 30) * 960 / 1024)) ry=$((wy + (9 + 50) * 720 / 768))
before="$(pixel "$rx" "$ry")"
xdotool mousemove "$rx" "$ry" click 1
sleep 0.5
after="$(pixel "$rx" "$ry")"
[ "$before" != "$after" ] || fail "a click on colour 3 in the resized window changed nothing ($before)"
import -window root -depth 8 "$shots/window-resized-1280x720.png"
xdotool windowsize "$window" 1024 768
wait_size 1024 768
sleep 1

# Colour family 3, swatch 7 and a region of the page, clicked in the window:
# the saved page is the pristine one with that region filled with code 92.
read -r wx wy _ _ < <(geometry)
xdotool mousemove $((wx + 376 + 30)) $((wy + 9 + 32)) click 1
sleep 0.5
xdotool mousemove $((wx + 15 + 32)) $((wy + 564 + 32)) click 1
sleep 0.5
xdotool mousemove $((wx + 90 + 420)) $((wy + 138 + 300)) click 1
sleep 2
xdotool key q
sleep 1
xdotool mousemove $((wx + 450 + 62)) $((wy + 696 + 26)) click 1
set +e
wait "$pid"
rc=$?
set -e
pid=""
[ "$rc" -eq 0 ] || fail "Quit ended with $rc"
"$tool" page-fill "$pristine/SaveK001/p0006b.hpk" "$work/expected.hpk" 420 300 92 >/dev/null
cmp -s "SaveK001/p0006b.hpk" "$work/expected.hpk" || fail "the saved page is not the region filled with code 92"
echo "window mode: ok"
