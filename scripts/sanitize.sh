#!/usr/bin/env bash
# Builds the program and its tests with sanitizers in a folder of their own
# and runs ctest there with the project's suppression files.
#   bash scripts/sanitize.sh address [ctest arguments...]   -> build-asan/ (ASan + UBSan)
#   bash scripts/sanitize.sh thread  [ctest arguments...]   -> build-tsan/ (TSan)
# Benchmarks and fuzz targets are left out. Not part of CI: a whole run takes
# far longer than the normal suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-}"
case "$kind" in
  address) dir="$root/build-asan" ;;
  thread) dir="$root/build-tsan" ;;
  *) echo "usage: $0 address|thread [ctest arguments...]" >&2; exit 2 ;;
esac
shift
# The resource generator runs under the sanitizer during the build too.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan_suppressions.txt:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export TSAN_OPTIONS="suppressions=$root/tests/music/tsan_suppressions.txt:halt_on_error=0:exitcode=66:second_deadlock_stack=1:${TSAN_OPTIONS:-}"
# With no session bus, libdbus (through SDL) forks to start dbus-launch and
# reads /proc/self/fd in the child before its exec; under the sanitizers'
# allocator that child can deadlock on a lock another thread held at the
# fork, and the program hangs at start-up. A bus address that fails at once
# keeps it from forking (a session bus that is there is used as before).
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/huepad-sanitize-no-bus}"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHUEPAD_SANITIZE="$kind" -DHUEPAD_BUILD_BENCH=OFF -DHUEPAD_BUILD_FUZZ=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)"
cd "$dir"
ctest --output-on-failure "$@"
