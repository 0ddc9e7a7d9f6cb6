#!/usr/bin/env bash
# The run bot's two end-to-end checks, as CTest runs them:
#   RunTests.sh movie AUTO FOLDER  a two-location run of seed 7 to its end: every take it played is
#                                  on the run film, a pick was drafted, and both run movies exist
#                                  (H.264 1280x720 and 720x1280, each with an AAC track)
#   RunTests.sh twice AUTO FOLDER  the same run twice side by side, without the movie: the same
#                                  take results in the same order and the same run file (its id,
#                                  the folder named by the clock, aside)
set -uo pipefail
mode="$1" auto="$2" folder="$3"
rm -rf "$folder"
mkdir -p "$folder"
fail() { echo "FAIL: $*"; exit 1; }
play() { # name, extra options
    local name="$1"
    shift
    RBL_SAVED_DIR="$folder/$name/Saved" RBL_CONFIG_DIR="$folder/$name/Config" \
        "$auto" --headless --run 7 --locations 2 "$@" > "$folder/$name.out" 2>&1
    echo $? > "$folder/$name.rc"
}
lines() { sed -n 's/^\[ *[0-9.]*s\] //p' "$folder/$1.out"; }

case "$mode" in
movie)
    play movie
    cat "$folder/movie.out"
    [ "$(cat "$folder/movie.rc")" = 0 ] || fail "the run did not play through"
    lines movie | grep -q '^run played through: ' || fail "no end line"
    lines movie | grep -q '^location 2 of 2: ' || fail "the second location never opened"
    lines movie | grep -q '^location 3 ' && fail "the third location opened"
    lines movie | grep -q '^draft    L1: ' || fail "no pick drafted after the first location"
    wrapped=$(lines movie | grep -c '^take  .*: wrapped$')
    clips=$(lines movie | sed -n 's/^movie .*; rendering \([0-9]*\) clips$/\1/p')
    [ "$wrapped" -ge 2 ] && [ "$clips" = "$wrapped" ] || fail "$wrapped takes wrapped but $clips clips on the run film"
    for shape in "16:9 1280,720" "9:16 720,1280"; do
        movie=$(lines movie | sed -n "s/^${shape% *}     //p")
        [ -f "$movie" ] || fail "no ${shape% *} movie"
        streams=$(ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 "$movie")
        echo "$streams" | grep -q "^h264,${shape#* }$" && echo "$streams" | grep -q '^aac' ||
            fail "${shape% *} movie streams: $streams"
    done
    ;;
twice)
    play first --no-movie &
    play second --no-movie &
    wait
    for name in first second; do
        [ "$(cat "$folder/$name.rc")" = 0 ] || { cat "$folder/$name.out"; fail "the $name run did not play through"; }
        lines "$name" | grep -E '^(location|take|draft) ' > "$folder/$name.takes"
        grep -v '^\s*"id": ' "$folder/$name"/Saved/Runs/*/run.json > "$folder/$name.run"
    done
    cat "$folder/first.takes"
    grep -q ': wrapped$' "$folder/first.takes" || fail "no take wrapped"
    diff "$folder/first.takes" "$folder/second.takes" || fail "the take results differ"
    diff "$folder/first.run" "$folder/second.run" || fail "the run files differ"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "passed"
