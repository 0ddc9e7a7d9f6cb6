#!/usr/bin/env bash
# Sets up the machine, builds, and runs the game's main job headless.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${RBL_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
auto="$build/Programs/reelbrawl-auto/reelbrawl-auto"
if [ ! -x "$auto" ]; then
    echo "run.sh: $auto was not built" >&2
    exit 1
fi
exec "$auto" --headless --frames 180 "$@"
