#!/bin/sh
# Peak memory of a short game in the window: the desktop program (without the JVM) plays the
# fruit wave through its script mode, seed 7 (into the game, swipes across the playfield for about 25 s,
# to the game over), RUNS times (default 5), and prints the median peak resident memory. With
# SHOTS=DIR it saves the window's menu, game and game-over pictures there (first run only), to
# compare trees. Given a second build, its runs alternate with the first's. Needs a display;
# without one it starts Xvfb for the run.
#
#   bench/startup/play_memory.sh [build dir [other build dir]]   (default: build/default)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${RUNS:-5}
. "$root/bench/startup/run_setup.sh"

# script TAG: the game, with its screenshots named TAG-*.png in $SHOTS (if set).
script() {
    shot() { [ -z "${SHOTS:-}" ] || echo "screenshot $SHOTS/$1-$2.png"; }
    echo "wait 1"
    shot "$1" menu
    printf 'click btnPlayWave\nwait 1\nclick btnSelect\nwait 2.5\n'
    shot "$1" game
    i=0
    while [ $i -lt 60 ]; do
        echo "swipe 60 60 420 $((300 + (i % 5) * 60)) 6"
        echo "wait 0.3"
        i=$((i + 1))
    done
    echo "wait 2"
    shot "$1" over
    echo "quit"
}

# once BUILD TAG FIRST: one run, its peak appended to $work/mem-TAG (screenshots on the first).
once() {
    [ -x "$1/host/desktop/velquar" ] || { echo "play_memory: no $1/host/desktop/velquar" >&2; exit 1; }
    if [ "$3" = first ]; then script "$2" >"$work/script"; else SHOTS= script "$2" >"$work/script"; fi
    /usr/bin/time -f '%M' -o "$work/mem" "$1/host/desktop/velquar" --no-jvm --seed 7 --data "$work/data" \
        --script "$work/script" >/dev/null 2>"$work/err" || true
    tail -n 1 "$work/mem" >>"$work/mem-$2"
}

# report BUILD TAG: one median line.
report() {
    sort -n "$work/mem-$2" | awk -v b="$1" '{ v[NR] = $1 } END { printf "%-40s peak memory: median %6.1f MB (min %6.1f, max %6.1f)\n", b, v[int((NR + 1) / 2)] / 1024, v[1] / 1024, v[NR] / 1024 }'
}

echo "$runs runs each, $(uname -m), load average $(cut -d' ' -f1-3 /proc/loadavg)"
build=${1:-$root/build/default}
other=${2:-}
: >"$work/mem-after"; : >"$work/mem-before"
# The two builds' runs alternate, so that both see the same load.
i=0
while [ $i -lt "$runs" ]; do
    first=$([ $i -eq 0 ] && echo first || echo again)
    once "$build" after "$first"
    [ -z "$other" ] || once "$other" before "$first"
    i=$((i + 1))
done
report "$build" after
[ -z "$other" ] || report "$other" before
