#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh" --test
bash "$root/scripts/build.sh" -DHUEPAD_WERROR=ON
cd "$root/build"
ctest --output-on-failure -j "$(nproc)"
