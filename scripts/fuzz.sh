#!/usr/bin/env bash
# Builds every fuzz target as a libFuzzer program (clang, the libraries instrumented with coverage,
# ASan and UBSan; build folder build-fuzz/) and runs each for SECONDS (default 60). A crashing input
# is kept under Tests/Fuzz/<Target>/regressions/, which the plain drivers replay under CTest.
# Prints, per target, the coverage counters the build has and those the run reached.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${1:-}" = "--help" ]; then
    sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
fi
seconds="${1:-60}"
shift || true
build="${RBL_FUZZ_BUILD_DIR:-$root/build-fuzz}"
cc="$(command -v clang-14 || command -v clang || true)"
cxx="$(command -v clang++-14 || command -v clang++ || true)"
if [ -z "$cc" ] || [ -z "$cxx" ]; then
    echo "fuzz: clang is not installed (apt-get install clang-14 libclang-rt-14-dev)" >&2
    exit 1
fi
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Configured every time, so targets added since the last run are found.
if [ ! -f "$build/build.ninja" ]; then
    CC="$cc" CXX="$cxx" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRBL_FUZZ=ON >/dev/null
else
    cmake -S "$root" -B "$build" >/dev/null
fi
mapfile -t targets < <(cd "$root/Tests/Fuzz" && for d in */; do d="${d%/}"; [ -d "$d/corpus" ] && echo "$d"; done)
if [ $# -gt 0 ]; then
    targets=("$@")
fi
cmake --build "$build" -j "${RBL_JOBS:-$(nproc)}" --target "${targets[@]/%/Fuzzer}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=0
for target in "${targets[@]}"; do
    src="$root/Tests/Fuzz/$target"
    work="$build/fuzz-work/$target"
    mkdir -p "$work" "$src/regressions"
    program="$(find "$build/Tests/Fuzz/$target" -maxdepth 1 -name "${target}Fuzzer" -type f | head -n 1)"
    log="$build/fuzz-work/$target.log"
    status=0
    "$program" -max_total_time="$seconds" -print_final_stats=1 -timeout=20 -rss_limit_mb=4096 \
        -artifact_prefix="$src/regressions/" "$work" "$src/corpus" "$src/regressions" >"$log" 2>&1 || status=$?
    counters="$(grep -m1 -o '[0-9]* inline 8-bit counters' "$log" | grep -o '^[0-9]*' || echo '?')"
    covered="$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*' || echo '?')"
    runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
    if [ "$status" -ne 0 ]; then
        failed=1
        echo "fuzz: $target FOUND A FAULT (input kept in Tests/Fuzz/$target/regressions/, log $log)"
    else
        echo "fuzz: $target clean: $runs inputs, $covered of $counters coverage counters reached"
    fi
done
exit "$failed"
