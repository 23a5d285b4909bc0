#!/usr/bin/env bash
# Runs window_smoke on the real SDL back end under Xvfb (this script is run by
# xvfb-run with a screen of WIDTH x HEIGHT), checks screenshot pixels, presses
# the button with xdotool, checks the message box and answers it with Enter.
# On a screen other than 1024 x 768 the program's screen is scaled to fit and
# letterboxed, so every point is mapped the same way, clicks included.
set -euo pipefail
exe="$1"
out="$2"
width="${3:-1024}"
height="${4:-768}"
rm -rf "$out" && mkdir -p "$out"

# Program point -> screen point: scale to fit, centred.
map() {
  awk -v x="$1" -v y="$2" -v w="$width" -v h="$height" 'BEGIN {
    s = w / 1024; if (h / 768 < s) s = h / 768
    ox = (w - 1024 * s) / 2; oy = (h - 768 * s) / 2
    printf "%d %d\n", ox + (x + 0.5) * s, oy + (y + 0.5) * s }'
}

"$exe" "$out" 2>"$out/stderr.txt" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

wait_for() {  # file, tenths of a second
  for _ in $(seq "$2"); do [ -e "$out/$1" ] && return 0; sleep 0.1; done
  echo "timed out waiting for $1"; cat "$out/stderr.txt"; exit 1
}
pixel() {  # shot x y  (screen coordinates): prints r,g,b
  convert "$out/$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
expect() {  # shot x y rgb what  (x, y: program coordinates)
  local p; p=($(map "$2" "$3"))
  local got
  got="$(pixel "$1" "${p[0]}" "${p[1]}")"
  if [ "$got" != "$4" ]; then echo "FAIL $5: pixel ($2,$3) of $1 at screen (${p[0]},${p[1]}) is $got, expected $4"; exit 1; fi
}
raw() {  # shot x y rgb what  (x, y: screen coordinates)
  local got
  got="$(pixel "$1" "$2" "$3")"
  if [ "$got" != "$4" ]; then echo "FAIL $5: screen pixel ($2,$3) of $1 is $got, expected $4"; exit 1; fi
}

wait_for ready 100
wait_for activated 10
sleep 0.2
import -window root "$out/start.png"
expect start.png 10 10 255,0,0 "left half"
expect start.png 1013 757 0,0,255 "right half"
expect start.png 460 545 0,255,0 "button up"
if [ "$height" -gt 768 ]; then raw start.png 5 2 0,0,0 "letterbox bar"; fi

# A button pushed in by the program shows while the program sleeps.
xdotool key p
sleep 0.6
import -window root "$out/sleeping.png"
expect sleeping.png 460 545 255,255,0 "button pushed in during the program's sleep"
wait_for released 60
sleep 0.2
import -window root "$out/released.png"
expect released.png 460 545 0,255,0 "button released after the sleep"

read -r bx by < <(map 470 550)
xdotool mousemove "$bx" "$by"
sleep 0.1
xdotool mousedown 1
sleep 0.3
import -window root "$out/pressed.png"
expect pressed.png 460 545 255,255,0 "button pressed while held"
xdotool mouseup 1
wait_for clicked 50
sleep 0.3
import -window root "$out/box.png"
# The box (240 x 134 for this text) is centred: the caption bar in the
# layer's blue, the body grey, the OK button's face below the text.
expect box.png 400 325 43,87,151 "message box caption bar"
expect box.png 620 440 240,240,240 "message box body"
expect box.png 490 416 225,225,225 "message box OK button"
expect box.png 380 325 255,0,0 "the program's window beside the box"
name="$(xdotool search --name 'Huepad K' getwindowname 2>/dev/null | head -1 || true)"
[ "$name" = "Huepad K" ] || { echo "FAIL window title: '$name'"; exit 1; }
xdotool key Return
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "FAIL: still running after Enter"; exit 1; fi
trap - EXIT
wait $pid
# The program stayed the foreground one all along.
if [ -e "$out/deactivated" ]; then echo "FAIL: lost the foreground"; exit 1; fi
echo "ok"
