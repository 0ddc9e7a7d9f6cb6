#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole test suite. Extra arguments go to ctest
# (for example: scripts/test.sh -L locations).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${RBL_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure -j "${RBL_JOBS:-$(nproc)}" --timeout 600 "$@"
