#!/usr/bin/env bash
# The real program's choice of language: --lang over the `language` setting
# over the environment; a language without a translation falls back to the
# desktop's with a log line, a value that is not a language code costs a line
# on stderr and is not used, and the program starts either way (here as far
# as the display, which is missing, so it ends with 3).
# Argument: the program (its catalogues beside it, as the build lays them out).
set -euo pipefail
program="$1"
work="$(mktemp -d /tmp/huepad-language-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" && chmod 700 "$work/run"
cd "$work"
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# Each case: the environment, the user's settings file, the options, the
# language loaded, and a line stderr or the log must hold ("" for none).
while IFS='|' read -r name environment settings options expected line; do
  [ -n "$name" ] || continue
  printf '%b' "$settings" >settings.conf
  rm -f log.txt
  set +e
  # shellcheck disable=SC2086
  err="$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG $environment HUEPAD_LOG=1 XDG_RUNTIME_DIR="$work/run" \
    SDL_VIDEODRIVER=no-such-driver SDL_AUDIODRIVER=dummy \
    "$program" --no-system-config --config "$work/settings.conf" $options 2>&1 >/dev/null)"
  rc=$?
  set -e
  [ "$rc" -eq 3 ] || { fail "$name: ended with $rc: $err"; continue; }
  grep -qx ".*language: $expected" log.txt || fail "$name: not $expected: $(grep 'language' log.txt)"
  if [ -n "$line" ]; then
    grep -qF -- "$line" <<<"$err"$'\n'"$(cat log.txt)" || fail "$name: no line '$line': $err"
  elif grep -q '^huepad-k: ' <<<"$err"; then
    fail "$name: said on stderr: $err"
  fi
done <<'CASES'
the desktop's language|LANG=de_DE.UTF-8|||de|
LANGUAGE before LANG|LANGUAGE=nl:fr LANG=de_DE.UTF-8|||nl|
the setting over the desktop|LANG=de_DE.UTF-8|language = fr\n||fr|
the option over the setting|LANG=de_DE.UTF-8|language = fr\n|--lang it|it|
the option as a parent may write it|LANG=C|language = fr\n|--lang=pt-br|pt_BR|
English chosen over a German desktop|LANGUAGE=de||--lang en|en|
auto leaves it to the desktop|LANG=pl_PL.UTF-8|language = fr\n|--lang auto|pl|
no translation: the desktop's, logged|LANG=de_DE.UTF-8|language = fr\n|--lang xx|de|no translation into "xx"
a bad option: the setting's, said|LANG=de_DE.UTF-8|language = fr\n|--lang ../../tmp/x|fr|command line: bad value "../../tmp/x" for "language"; ignored
a bad setting: the desktop's, said|LANG=es_ES.UTF-8|language = ../es\n||es|settings.conf:1: bad value "../es" for "language"
nothing at all: English||||en|
CASES
[ "$failures" -eq 0 ] || exit 1
echo ok
