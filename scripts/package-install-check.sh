#!/usr/bin/env bash
# What a parent does with the package, on this machine: installs
# build/huepad-k_<version>_<arch>.deb with apt-get (so its dependency names
# must resolve), finds only huepad-k and huepad-tool on the PATH and the two
# programs hardened, starts huepad-k under Xvfb from a fresh HOME, goes on
# from the intro screen, colours a region of the first page, ends the program
# (nothing printed on the terminal), finds the page saved in
# ~/.local/share/huepad-k, then removes the package and finds none of its
# files left. Needs root; run by scripts/test.sh after the
# tests (which build the package) on a CI machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ "$(id -u)" -eq 0 ] || { echo "package-install-check: needs root (it installs into /usr)"; exit 1; }
arch="$(dpkg --print-architecture)"
debs=("$root"/build/huepad-k_*_"$arch".deb)
if [ ! -f "${debs[0]}" ]; then
  cpack -G DEB --config "$root/build/CPackConfig.cmake" >/dev/null
  debs=("$root"/build/huepad-k_*_"$arch".deb)
fi
deb="${debs[0]}"
if dpkg-query -W -f='${Status}' huepad-k 2>/dev/null | grep -q 'install ok installed'; then
  echo "package-install-check: huepad-k is already installed here; not touching it"
  exit 1
fi

work="$(mktemp -d /tmp/huepad-package-XXXXXX)"
installed=0
finish() {
  if [ "$installed" -eq 1 ]; then DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq huepad-k >/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt-install.log" 2>&1 ||
  { cat "$work/apt-install.log"; echo "FAIL: apt-get install $deb"; exit 1; }
installed=1
dpkg -L huepad-k >"$work/files.txt"
command -v huepad-k >/dev/null || { echo "FAIL: huepad-k is not on the PATH"; exit 1; }
# The internal program is not for typing: it lives out of the PATH.
if command -v huepad >/dev/null; then echo "FAIL: huepad is on the PATH ($(command -v huepad))"; exit 1; fi
[ -x /usr/libexec/huepad-k/huepad ] || { echo "FAIL: no /usr/libexec/huepad-k/huepad"; exit 1; }
# The distribution's hardening, as installed: position-independent, RELRO
# bound at start, stack protector, fortified calls.
for program in /usr/libexec/huepad-k/huepad /usr/bin/huepad-tool; do
  grep -qE 'Type:[[:space:]]+DYN' <<<"$(readelf -h "$program")" || { echo "FAIL: $program is not PIE"; exit 1; }
  grep -q GNU_RELRO <<<"$(readelf -lW "$program")" || { echo "FAIL: $program has no RELRO"; exit 1; }
  grep -qE 'BIND_NOW|FLAGS_1.*NOW' <<<"$(readelf -dW "$program")" || { echo "FAIL: $program is not bound now"; exit 1; }
  # (Read whole first: grep -q leaving early would fail the pipe.)
  symbols="$(readelf --dyn-syms -W "$program")"
  grep -q __stack_chk_fail <<<"$symbols" || { echo "FAIL: $program: no stack protector"; exit 1; }
  grep -qE '__[a-z_]+_chk' <<<"$symbols" || { echo "FAIL: $program: no fortified calls"; exit 1; }
done

# A region of the first page to colour: the first point the tool can fill,
# filled with the colour the program starts with (code 29), gives the page
# file the program must save.
pristine=/usr/share/huepad-k/pristine/SaveK001/p0006b.hpk
point=""
for y in 270 200 340 120 420; do
  for x in 422 300 550 150 700; do
    if [ "$(huepad-tool page-fill "$pristine" "$work/expected.hpk" "$x" "$y" 29)" != "refused" ]; then
      point="$x $y"
      break 2
    fi
  done
done
[ -n "$point" ] || { echo "FAIL: no fillable point found on the first page"; exit 1; }

mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
cat >"$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
# Runs inside xvfb-run: the program from a fresh HOME, driven with xdotool.
set -euo pipefail
work="$1"; x="$2"; y="$3"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
unset XDG_DATA_HOME
huepad-k >"$work/program.log" 2>"$work/program.err" &
pid=$!
for _ in $(seq 100); do xdotool search --name '^Huepad K$' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1.5
xdotool key Return
sleep 2
import -window root -depth 8 "$work/first-page.png"
# The page lies at (90, 138) of the 1024 x 768 screen.
xdotool mousemove $((x + 90)) $((y + 138)) click 1
sleep 3
import -window root -depth 8 "$work/filled.png"
# Quit saves the page and shows the closing screen; its Quit button (at
# (450, 696), 124 x 52) ends the program. Should it still run, the
# termination signal ends it (saving again) and the check fails.
xdotool key q
sleep 1
xdotool mousemove 512 722 click 1
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: the closing screen's Quit button did not end the program"
  kill -TERM "$pid"; wait "$pid" || true
  exit 1
fi
wait "$pid"
SESSION
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$work" $point || { echo "FAIL: the program run from the package"; exit 1; }

failures=0
data="$work/home/.local/share/huepad-k"
saved="$data/SaveK001/p0006b.hpk"
if [ ! -f "$saved" ]; then
  echo "FAIL: no page in $data/SaveK001"; failures=$((failures + 1))
elif ! cmp -s "$saved" "$work/expected.hpk"; then
  echo "FAIL: the saved first page is not the page with the region at ($point) coloured"; failures=$((failures + 1))
fi
[ -f "$data/HPDK.mid" ] || { echo "FAIL: no music copied to $data"; failures=$((failures + 1)); }
# A normal start and end say nothing on the terminal.
if [ -s "$work/program.log" ] || [ -s "$work/program.err" ]; then
  echo "FAIL: the program printed on the terminal:"; cat "$work/program.log" "$work/program.err"
  failures=$((failures + 1))
fi

DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq huepad-k >/dev/null
installed=0
while read -r f; do
  [ -d "$f" ] && continue  # folders other packages share (/usr/bin, hicolor, ...)
  if [ -e "$f" ] || [ -L "$f" ]; then echo "FAIL: $f left after removal"; failures=$((failures + 1)); fi
done <"$work/files.txt"
[ ! -e /usr/share/huepad-k ] || { echo "FAIL: /usr/share/huepad-k left after removal"; failures=$((failures + 1)); }

if [ "$failures" -gt 0 ]; then
  echo "program output:"; cat "$work/program.log" "$work/program.err" || true
  exit 1
fi
echo "package-install-check: installed, coloured and saved at ($point), removed without a trace"
