#!/usr/bin/env bash
# A normal start, as from the menu: the program in its folder under an X
# server of its own, with whatever sound and MIDI the machine has (no driver
# named), the log switched on. Checks that nothing at all reaches the
# terminal (what the libraries print while they probe goes to the log), and
# that the window's class is the menu entry's StartupWMClass, so a dock
# matches the window to its launcher. Ends it with SIGTERM, as a logout does.
# Arguments: the program, the pristine folder, the menu entry, a scratch folder.
set -euo pipefail
program="$1"
pristine="$2"
entry="$3"
scratch="$4"
rm -rf "$scratch" && mkdir -p "$scratch/data" "$scratch/run"
chmod 700 "$scratch/run"
cp -r "$pristine"/. "$scratch/data/"

cat >"$scratch/session.sh" <<'SESSION'
set -euo pipefail
program="$1"; scratch="$2"
cd "$scratch/data"
env -u SDL_AUDIODRIVER -u SDL_VIDEODRIVER HOME="$scratch" XDG_RUNTIME_DIR="$scratch/run" HUEPAD_LOG=1 \
  "$program" >"$scratch/stdout.txt" 2>"$scratch/stderr.txt" &
pid=$!
# Up and playing: the music is set up after the intro screen is shown.
for _ in $(seq 300); do
  grep -q 'MidiManager.InitializedMIDI' log.txt 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
sleep 1
window="$(xdotool search --name '^Huepad K$' | head -1 || true)"
if [ -n "$window" ]; then xprop -id "$window" WM_CLASS >"$scratch/wm_class.txt" || true; fi
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" || echo "exit status $?" >"$scratch/exit.txt"
SESSION
xvfb-run -a -s "-screen 0 1024x768x24" bash "$scratch/session.sh" "$program" "$scratch"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
grep -q 'MidiManager.InitializedMIDI' "$scratch/data/log.txt" || fail "the program did not get as far as its music"
[ ! -s "$scratch/stdout.txt" ] || fail "printed on stdout: $(cat "$scratch/stdout.txt")"
[ ! -s "$scratch/stderr.txt" ] || fail "printed on stderr: $(cat "$scratch/stderr.txt")"
[ ! -e "$scratch/exit.txt" ] || fail "$(cat "$scratch/exit.txt") after SIGTERM"
class="$(sed -n 's/^StartupWMClass=//p' "$entry")"
[ -n "$class" ] || fail "the menu entry names no StartupWMClass"
wm_class="$(cat "$scratch/wm_class.txt" 2>/dev/null || true)"
[ "$wm_class" = "WM_CLASS(STRING) = \"$class\", \"$class\"" ] ||
  fail "window class '$wm_class', menu entry's StartupWMClass '$class'"
if [ "$failures" -gt 0 ]; then
  echo "log:"; cat "$scratch/data/log.txt" 2>/dev/null || true
  exit 1
fi
echo "ok: silent start; window class $class"
grep -E '^[0-9]+: +(SdlAudioStream|RtMidiPorts) : ' "$scratch/data/log.txt" || true
