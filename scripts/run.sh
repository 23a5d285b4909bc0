#!/usr/bin/env bash
# Installs what is missing, builds, and runs Huepad K in the user's own data
# folder (see scripts/launch.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
exec "$root/scripts/launch.sh" "$@"
