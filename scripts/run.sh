#!/usr/bin/env bash
# The main job: sets up the machine, builds the automation runner, and lets the run bot play a
# short production run headless from a fixed seed (two locations), then makes the run movie in
# 16:9 and 9:16 and prints where both are, with a progress line per stage, location, take and clip.
#
#   scripts/run.sh                          seed 7, two locations, headless
#   scripts/run.sh --seed 12 --locations 3  another run (RBL_RUN_SEED, RBL_RUN_LOCATIONS set the same)
#   scripts/run.sh --window                 the same run in a 1280 x 720 window, in real time
#
# The run's saved data (run file, takes, run film, movies, screenshots, log) goes to
# build/MainJob/Saved, begun afresh each time, unless RBL_SAVED_DIR names another folder. Other
# arguments go to reelbrawl-auto (--no-movie: the run only). Exits 1 when the bot stops early or
# no movie is made.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${RBL_BUILD_DIR:-$root/build}"
seed="${RBL_RUN_SEED:-7}"
locations="${RBL_RUN_LOCATIONS:-2}"
display=(--headless)
movie=1
extra=()
while [ $# -gt 0 ]; do
    case "$1" in
        --seed | --locations)
            [ $# -ge 2 ] || { echo "run.sh: $1 needs a number" >&2; exit 2; }
            if [ "$1" = --seed ]; then seed="$2"; else locations="$2"; fi
            shift 2 ;;
        --window) display=(); shift ;;
        --no-movie) movie=0; extra+=("$1"); shift ;;
        --help) sed -n '2,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) extra+=("$1"); shift ;;
    esac
done

start=$SECONDS
stage() { echo "run.sh [$((SECONDS - start))s] $*"; }

stage "setting up the machine (scripts/install-deps.sh)"
bash "$root/scripts/install-deps.sh"
stage "building reelbrawl-auto (the runner only, not the tests)"
bash "$root/scripts/build.sh" reelbrawl-auto
auto="$build/Programs/reelbrawl-auto/reelbrawl-auto"
[ -x "$auto" ] || { echo "run.sh: $auto was not built" >&2; exit 1; }

saved="${RBL_SAVED_DIR:-$build/MainJob/Saved}"
[ -n "${RBL_SAVED_DIR:-}" ] || rm -rf "$saved"
mkdir -p "$saved"
export RBL_SAVED_DIR="$saved"
export RBL_CONFIG_DIR="${RBL_CONFIG_DIR:-$build/MainJob/Config}"
log="$saved/run.sh.log"
then_movie=", then the run movie"
[ "$movie" -eq 1 ] || then_movie=" (no run movie: --no-movie)"
stage "built; the run bot plays seed $seed, $locations location(s)$then_movie"
status=0
"$auto" "${display[@]}" --run "$seed" --locations "$locations" "${extra[@]}" | tee "$log" || status=$?
stage "done"
if [ "$status" -eq 0 ]; then
    grep -E '^\[ *[0-9.]+s\] (16:9|9:16|run file) ' "$log" | sed 's/^\[[^]]*\] /run.sh: /'
else
    echo "run.sh: the run did not play through (exit $status); the game's log is $saved/Logs/reelbrawl-auto.log" >&2
fi
exit "$status"
