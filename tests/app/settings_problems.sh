#!/usr/bin/env bash
# The real program with a settings file it cannot fully read: each problem is
# one line on stderr and in the log, naming the file and line, and the
# program goes on to start (here as far as the display, which is missing, so
# it ends with 3). A missing --config file is no problem at all.
# Argument: the program.
set -euo pipefail
program="$1"
work="$(mktemp -d /tmp/huepad-settings-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" && chmod 700 "$work/run"
cd "$work"
printf 'music = off\ncolour = red\nsound-volume = 300\n' >bad.conf
run() {
  set +e
  err="$(HUEPAD_LOG=1 XDG_RUNTIME_DIR="$work/run" SDL_VIDEODRIVER=no-such-driver SDL_AUDIODRIVER=dummy \
    "$program" --no-system-config "$@" 2>&1 >/dev/null)"
  rc=$?
  set -e
}
run --config "$work/bad.conf"
[ "$rc" -eq 3 ] || { echo "FAILED: ended with $rc: $err"; exit 1; }
for line in "$work/bad.conf:2: unknown key \"colour\"" "$work/bad.conf:3: bad value \"300\" for \"sound-volume\""; do
  grep -qxF "huepad-k: $line" <<<"$err" || { echo "FAILED: stderr lacks '$line': $err"; exit 1; }
  grep -qF "Settings : $line" log.txt || { echo "FAILED: log.txt lacks '$line'"; exit 1; }
done
[ "$(grep -c '^huepad-k: ' <<<"$err")" -eq 2 ] || { echo "FAILED: more than the two lines: $err"; exit 1; }
run --config "$work/none.conf"
[ "$rc" -eq 3 ] || { echo "FAILED: ended with $rc: $err"; exit 1; }
if grep -q '^huepad-k: ' <<<"$err"; then echo "FAILED: a missing file is reported: $err"; exit 1; fi
echo ok
