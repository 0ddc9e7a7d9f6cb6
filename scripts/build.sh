#!/usr/bin/env bash
# Configures (once) and builds the whole tree, or only the targets named as arguments.
# RBL_BUILD_DIR picks the build folder; RBL_CMAKE_ARGS adds options to the first configuration (for
# example -DRBL_SANITIZE=ON).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${RBL_BUILD_DIR:-$root/build}"
jobs="${RBL_JOBS:-$(nproc)}"
# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
if [ ! -f "$build/build.ninja" ]; then
    # shellcheck disable=SC2086
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${RBL_CMAKE_ARGS:-} >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "$jobs" "${targets[@]}"
