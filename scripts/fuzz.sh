#!/usr/bin/env bash
# The fuzz targets (fuzz/targets.txt), built with clang and libFuzzer into
# build-fuzz/ (or $HUEPAD_FUZZ_BUILD).
#
#   bash scripts/fuzz.sh SECONDS [--runs N] [TARGET...]   runs each target (all
#       by default) for SECONDS, or until it has made N executions when --runs
#       is given, one after the other on one core at the lowest priority;
#       each keeps what it learns in build-fuzz/corpus/TARGET, crashes go to
#       build-fuzz/crashes/TARGET/, its output to build-fuzz/logs/TARGET.log.
#       Prints each target's executions and crashes; fails when any crashed.
#   bash scripts/fuzz.sh --build               only builds the targets.
#   bash scripts/fuzz.sh --regress TARGET      runs TARGET over its seed corpus
#       and then a short, fixed-seed mutation run (what the test suite does).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${HUEPAD_FUZZ_BUILD:-$root/build-fuzz}"
list="$root/fuzz/targets.txt"

usage() {
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

build() {
  CC=clang CXX=clang++ cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHUEPAD_BUILD_FUZZ=ON -DHUEPAD_BUILD_TESTS=OFF -DHUEPAD_BUILD_BENCH=OFF >/dev/null
  cmake --build "$out" --target huepad_fuzzers
}

# The seed corpus folder of a target, made first when it is generated.
seeds_of() {
  local spec
  spec="$(awk -v t="$1" '$1 == t { print $2 }' "$list")"
  [ -n "$spec" ] || { echo "fuzz.sh: no target $1 in fuzz/targets.txt" >&2; exit 2; }
  if [ "$spec" = "@pages" ]; then
    mkdir -p "$out/seeds/pages"
    "$out/fuzz/fuzz_page_seeds" --write-seeds "$out/seeds/pages"
    echo "$out/seeds/pages"
  else
    echo "$root/fuzz/$spec"
  fi
}

targets_all() { awk '/^[a-z]/ { print $1 }' "$list"; }

# Options every run shares: a stuck input is a find, as is one that takes
# far more memory than any of these readers should.
common=(-timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1)

# Targets that hand their input to a reader as a real file write it once per
# execution: on a disk-backed /tmp that costs several times the reading, so
# their scratch folders go to a RAM-backed one when there is one.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

case "${1:-}" in
  "" | -h | --help) usage ;;
  --build) build; exit 0 ;;
  --regress)
    [ $# -eq 2 ] || usage
    seeds="$(seeds_of "$2")"
    work="$out/regress/$2"
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/crashes"
    cd "$work"
    # Over every seed, then a few thousand mutations of them, the same ones
    # each time; new inputs go to a scratch folder, never into the seeds.
    exec "$out/fuzz/$2" "${common[@]}" -seed=1 -runs=3000 -max_total_time=30 \
      -artifact_prefix="$work/crashes/" "$work/corpus" "$seeds"
    ;;
esac

seconds="$1"
shift
[[ "$seconds" =~ ^[0-9]+$ ]] || usage
limit=()
if [ "${1:-}" = "--runs" ]; then
  [[ "${2:-}" =~ ^[0-9]+$ ]] || usage
  limit=(-runs="$2")
  shift 2
fi
build
if [ $# -gt 0 ]; then targets=("$@"); else mapfile -t targets < <(targets_all); fi
status=0
summary=()
for t in "${targets[@]}"; do
  seeds="$(seeds_of "$t")"
  mkdir -p "$out/corpus/$t" "$out/crashes/$t" "$out/logs"
  log="$out/logs/$t.log"
  echo "fuzzing $t for $seconds s"
  set +e
  (cd "$out/crashes/$t" && nice -n 19 "$out/fuzz/$t" "${common[@]}" "${limit[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$out/crashes/$t/" "$out/corpus/$t" "$seeds") >"$log" 2>&1
  rc=$?
  set -e
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  crashes="$(find "$out/crashes/$t" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)"
  summary+=("$t: ${runs:-?} executions, exit $rc, $crashes crash files in $out/crashes/$t")
  [ "$rc" -eq 0 ] || status=1
done
printf '%s\n' "${summary[@]}"
exit "$status"
