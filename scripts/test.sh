#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole test suite. Extra arguments go to ctest
# (for example: scripts/test.sh -L locations).
# RBL_SANITIZE=1 builds and runs everything under ASan and UBSan instead, in build-sanitize/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
timeout=600
if [ "${RBL_SANITIZE:-0}" = "1" ]; then
    export RBL_BUILD_DIR="${RBL_BUILD_DIR:-$root/build-sanitize}"
    export RBL_CMAKE_ARGS="${RBL_CMAKE_ARGS:-} -DRBL_SANITIZE=ON"
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    timeout=1800
fi
build="${RBL_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure -j "${RBL_JOBS:-$(nproc)}" --timeout "$timeout" "$@"
