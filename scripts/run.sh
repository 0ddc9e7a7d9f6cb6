#!/usr/bin/env bash
# Sets up the machine, builds, and runs the automation runner headless through one scripted cycle
# of takes on the test stage (a take that runs out of film, the director's edit, a take that gets
# the shot and wraps), printing every line the player would read, then what happened: frames,
# levels opened, actors by class and anything skipped while loading. Exits 1 when the cycle did not
# play through. Extra arguments go to the game.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${RBL_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
# The score banks (~620 MB) are never committed: render them when missing or older than their generator.
"$build/Programs/rbl-score-banks/rbl-score-banks" --update
auto="$build/Programs/reelbrawl-auto/reelbrawl-auto"
if [ ! -x "$auto" ]; then
    echo "run.sh: $auto was not built" >&2
    exit 1
fi
exec "$auto" --headless --take-cycle "$@"
