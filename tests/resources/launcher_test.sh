#!/usr/bin/env bash
# launcher_test.sh LAUNCH_SH PRISTINE_DIR
# Lays out a build tree and an installed prefix around the launcher, with a
# stand-in program that records where it was started, and checks that the
# user's folder is seeded with what is missing and that nothing the child
# has coloured is ever overwritten.
set -euo pipefail
launch="$1"
pristine="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

stand_in() {  # a program that writes its working folder to $work/ran-in, its arguments to $work/args
  printf '#!/usr/bin/env bash\npwd > "%s/ran-in"\nprintf "%%s\\n" "$@" > "%s/args"\n' "$work" "$work" > "$1"
  chmod +x "$1"
}

check_layout() {  # $1: the launcher to run, as it lies in its layout
  local data="$work/data-$2"
  rm -f "$work/ran-in"
  XDG_DATA_HOME="$data" bash "$1" || fail "$2: launcher failed"
  [ "$(cat "$work/ran-in")" = "$data/huepad-k" ] || fail "$2: program not run in the user's folder"
  for f in "$pristine"/SaveK001/*; do
    cmp -s "$f" "$data/huepad-k/SaveK001/$(basename "$f")" || fail "$2: $(basename "$f") not seeded"
  done
  cmp -s "$pristine/HPDK.mid" "$data/huepad-k/HPDK.mid" || fail "$2: music not seeded"

  # A coloured page stays; a page that went missing comes back.
  echo "coloured by a child" > "$data/huepad-k/SaveK001/p0006b.hpk"
  rm "$data/huepad-k/SaveK001/p0011a.hpk"
  XDG_DATA_HOME="$data" bash "$1" || fail "$2: second run failed"
  [ "$(cat "$data/huepad-k/SaveK001/p0006b.hpk")" = "coloured by a child" ] || fail "$2: child's page overwritten"
  cmp -s "$pristine/SaveK001/p0011a.hpk" "$data/huepad-k/SaveK001/p0011a.hpk" || fail "$2: missing page not restored"
  ! ls "$data/huepad-k/SaveK001/" | grep -q seed || fail "$2: temporary files left behind"
}

# The build tree: scripts/launch.sh beside build/huepad and build/pristine.
mkdir -p "$work/tree/scripts" "$work/tree/build"
cp "$launch" "$work/tree/scripts/launch.sh"
stand_in "$work/tree/build/huepad"
cp -r "$pristine" "$work/tree/build/pristine"
check_layout "$work/tree/scripts/launch.sh" tree

# Installed: <prefix>/bin/huepad-k, <prefix>/libexec/huepad-k/huepad,
# <prefix>/share/huepad-k/pristine.
mkdir -p "$work/prefix/bin" "$work/prefix/libexec/huepad-k" "$work/prefix/share/huepad-k"
cp "$launch" "$work/prefix/bin/huepad-k"
stand_in "$work/prefix/libexec/huepad-k/huepad"
cp -r "$pristine" "$work/prefix/share/huepad-k/pristine"
check_layout "$work/prefix/bin/huepad-k" installed

# The options reach the program in the user's folder as given, a language
# with its value whatever it looks like; --lang without one goes straight to
# the program (which says so) and makes no folder.
for case in "--lang de --windowed" "--lang=pt_BR" "--lang ../x --no-music" "--lang --windowed"; do
  rm -f "$work/ran-in" "$work/args"
  # shellcheck disable=SC2086
  XDG_DATA_HOME="$work/data-options" bash "$work/tree/scripts/launch.sh" $case || fail "$case: launcher failed"
  [ "$(cat "$work/ran-in")" = "$work/data-options/huepad-k" ] || fail "$case: not run in the user's folder"
  [ "$(cat "$work/args")" = "$(printf '%s\n' $case)" ] || fail "$case: the program got $(cat "$work/args")"
done
rm -rf "$work/data-lonely-lang"
XDG_DATA_HOME="$work/data-lonely-lang" bash "$work/tree/scripts/launch.sh" --windowed --lang || fail "--lang alone"
[ "$(cat "$work/args")" = "$(printf -- "--windowed\n--lang")" ] || fail "--lang alone: the program got $(cat "$work/args")"
[ ! -e "$work/data-lonely-lang" ] || fail "--lang alone made the user's folder"

# Without the program beside it the launcher says so and fails.
mkdir -p "$work/lonely"
cp "$launch" "$work/lonely/launch.sh"
if XDG_DATA_HOME="$work/data-lonely" bash "$work/lonely/launch.sh" 2> "$work/err"; then fail "ran without a program"; fi
grep -q "cannot find the program" "$work/err" || fail "no clear message without a program"
echo "launcher seeding: ok"
