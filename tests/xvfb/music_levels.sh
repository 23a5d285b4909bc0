#!/usr/bin/env bash
# What the real program plays at each music setting, recorded through SDL's
# disk audio driver (run under xvfb-run): at music-volume 50 the music's
# loudness (RMS over its first two seconds) is half of that at 100, and with
# --no-music (or music = off) every sample is silence.
# Arguments: the program, the pristine folder.
set -euo pipefail
program="$1"
pristine="$2"
work="$(mktemp -d /tmp/huepad-levels-XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Runs the program with settings file $1's text and options $2... for a few
# seconds (intro, then the first page) and leaves what it played in $work/out.raw
# (32-bit float stereo).
record() {
  local text="$1"
  shift
  rm -rf "$work/run" && mkdir -p "$work/run" "$work/pages" && chmod 700 "$work/run"
  cp -r "$pristine/." "$work/pages/" && chmod -R u+w "$work/pages"
  printf '%s\n' "$text" >"$work/settings.conf"
  (cd "$work/pages" && XDG_RUNTIME_DIR="$work/run" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" \
    exec "$program" --no-system-config --config "$work/settings.conf" "$@") &
  local pid=$!
  sleep 2
  xdotool key Return
  sleep 4
  kill -TERM "$pid"
  wait "$pid" || fail "ended with $? on SIGTERM"
}
# Peak and RMS of two seconds from the first sound (44.1 kHz stereo), or of
# the whole file when nothing sounds.
measure() {
  od -An -v -f "$work/out.raw" | awk '
    { for (i = 1; i <= NF; i++) { v = $i + 0; if (!started && v != 0) started = 1;
        if (started && n < 176400) { s += v * v; n++; if (v < 0) v = -v; if (v > peak) peak = v } } }
    END { printf "%.6f %.6f %d\n", peak, (n ? sqrt(s / n) : 0), n }'
}

record "music-volume = 100"
read -r peak_full rms_full n_full < <(measure)
record "music-volume = 50"
read -r peak_half rms_half n_half < <(measure)
record "" --no-music
read -r peak_off _ _ < <(measure)
record "music = off"
read -r peak_off_file _ _ < <(measure)
echo "music-volume 100: peak $peak_full rms $rms_full ($n_full samples)"
echo "music-volume 50:  peak $peak_half rms $rms_half ($n_half samples)"
echo "--no-music: peak $peak_off; music = off: peak $peak_off_file"

[ "$n_full" -eq 176400 ] && [ "$n_half" -eq 176400 ] || fail "the music did not play two seconds"
awk -v f="$rms_full" -v h="$rms_half" 'BEGIN { r = h / f; printf "ratio %.4f\n", r; exit !(f > 0.001 && r > 0.45 && r < 0.55) }' ||
  fail "volume 50 is not half of 100"
[ "$peak_off" = "0.000000" ] || fail "--no-music played something: peak $peak_off"
[ "$peak_off_file" = "0.000000" ] || fail "music = off played something: peak $peak_off_file"
echo "music levels: ok"
