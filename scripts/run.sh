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
# Only what this run needs: the runner, the game and the bank generator (not the tests or benchmarks).
bash "$root/scripts/build.sh" reelbrawl-auto reelbrawl rbl-score-banks
# The score banks (~620 MB) are never committed: rendered when missing or made from other inputs.
"$build/Programs/rbl-score-banks/rbl-score-banks" --update
auto="$build/Programs/reelbrawl-auto/reelbrawl-auto"
if [ ! -x "$auto" ]; then
    echo "run.sh: $auto was not built" >&2
    exit 1
fi
exec "$auto" --headless --take-cycle "$@"
