#!/usr/bin/env bash
# Configures (once) and builds the whole tree, or only the targets named as arguments.
# RBL_BUILD_DIR picks the build folder; RBL_CMAKE_ARGS adds options to the first configuration (for
# example -DRBL_SANITIZE=ON).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${RBL_BUILD_DIR:-$root/build}"
mkdir -p "$build"
build="$(cd "$build" && pwd -P)"
jobs="${RBL_JOBS:-$(nproc)}"
# Let ccache share results between checkouts in different folders: it rewrites the paths under its
# base folder relative to the build folder, so two checkouts hit the same entries when both the
# sources and the build folder lie under it at the same relative places. A build folder outside the
# checkout reaches the sources through the link "src" inside it, and the build folder is the base.
source="$root"
base="$root"
case "$build/" in
"$(cd "$root" && pwd -P)"/*) ;;
*)
    configured="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
    if [ -z "$configured" ] || [ "$configured" = "$build/src" ]; then
        [ -d "$build/src" ] && [ ! -L "$build/src" ] && { echo "$build/src is not the link to the sources" >&2; exit 1; }
        ln -sfn "$root" "$build/src"
        source="$build/src"
        base="$build"
    fi
    ;;
esac
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$base}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
if [ ! -f "$build/build.ninja" ]; then
    # shellcheck disable=SC2086
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${RBL_CMAKE_ARGS:-} >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "$jobs" "${targets[@]}"
