#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every
# test. As root (CI) it then installs the Debian package the tests built,
# runs it from a fresh HOME, removes it and checks nothing is left.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh" --test
bash "$root/scripts/build.sh" -DHUEPAD_WERROR=ON
cd "$root/build"
ctest --output-on-failure -j "$(nproc)"
if [ "$(id -u)" -eq 0 ]; then
  bash "$root/scripts/package-install-check.sh"
else
  echo "package install check skipped: it installs into /usr and needs root"
fi
