#!/bin/sh
# Cold start to the first drawn frame, as a whole process, and peak memory: the desktop program
# with the Java host, without it (--no-jvm), and a bare SDL program with the same window (and the
# same with one window-sized picture drawn, what a first textured frame costs by itself). Each
# runs RUNS times (default 20), interleaved; the figure is the time from just before the process
# is started to its "first frame shown" log line (both on the wall clock), and its peak resident
# memory. Needs a display; without one it starts Xvfb for the run. Given a second build (the tree
# before a change, say), its two velquar runs join each round, so that both see the same load.
#
#   bench/startup/measure.sh [build dir [other build dir]]   (default: build/default)
#
# NICE=-10 (say) runs the programs at that priority (root only), so that other work on a loaded
# machine takes less of their start.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
runs=${RUNS:-20}
other=${2:-}
velquar=$build/host/desktop/velquar
bare=$build/bench/startup_bare_sdl
otherVelquar=${other:+$other/host/desktop/velquar}
for bin in "$velquar" "$bare" $otherVelquar; do
    [ -x "$bin" ] || { echo "measure: no $bin (build it first)" >&2; exit 1; }
done
. "$root/bench/startup/run_setup.sh"
printf 'wait 0.1\nquit\n' >"$work/quit.txt"

# One run: prints "milliseconds peak-kB".
once() {
    start=$(date +%s%N)
    nice -n "${NICE:-0}" /usr/bin/time -f '%M' -o "$work/mem" "$@" 2>"$work/err" >/dev/null || true
    shown=$(sed -n 's/.*first frame shown at \([0-9.]*\) ms.*/\1/p' "$work/err" | head -n 1)
    [ -n "$shown" ] || { echo "measure: no first frame from $1:" >&2; cat "$work/err" >&2; exit 1; }
    awk -v s="$start" -v f="$shown" -v m="$(tail -n 1 "$work/mem")" 'BEGIN { printf "%.1f %d\n", f - s / 1e6, m }'
}

: >"$work/jvm"; : >"$work/nojvm"; : >"$work/bare"; : >"$work/picture"; : >"$work/jvm2"; : >"$work/nojvm2"
i=0
while [ $i -lt "$runs" ]; do
    once "$velquar" --data "$work/data" --script "$work/quit.txt" --fast >>"$work/jvm"
    [ -z "$other" ] || once "$otherVelquar" --data "$work/data" --script "$work/quit.txt" --fast >>"$work/jvm2"
    once "$velquar" --no-jvm --data "$work/data" --script "$work/quit.txt" --fast >>"$work/nojvm"
    [ -z "$other" ] || once "$otherVelquar" --no-jvm --data "$work/data" --script "$work/quit.txt" --fast >>"$work/nojvm2"
    once "$bare" >>"$work/bare"
    once "$bare" --picture >>"$work/picture"
    i=$((i + 1))
done

# Median and spread of each column.
report() {
    t=$(cut -d' ' -f1 "$2" | sort -n | awk '{ v[NR] = $1 } END { printf "median %6.1f ms (min %6.1f, max %6.1f)", v[int((NR + 1) / 2)], v[1], v[NR] }')
    m=$(cut -d' ' -f2 "$2" | sort -n | awk '{ v[NR] = $1 } END { printf "median %6.1f MB", v[int((NR + 1) / 2)] / 1024 }')
    printf '%-22s first frame: %s   peak memory: %s\n' "$1" "$t" "$m"
}
echo "$runs runs each, $(uname -m), $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
[ -z "$other" ] || echo "$build:"
report "velquar (Java host)" "$work/jvm"
report "velquar --no-jvm" "$work/nojvm"
report "bare SDL window" "$work/bare"
report "bare, one picture" "$work/picture"
if [ -n "$other" ]; then
    echo "$other:"
    report "velquar (Java host)" "$work/jvm2"
    report "velquar --no-jvm" "$work/nojvm2"
fi
