#!/usr/bin/env bash
# Installs what is missing, builds, and runs Huepad K.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
if [ -x "$root/build/huepad" ]; then
  exec "$root/scripts/launch.sh"
fi
# Until the program exists this shows what the tool can do.
"$root/build/huepad-tool" || true
