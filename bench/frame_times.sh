#!/bin/sh
# Frame times of real play: the bot (velquar-sim --autoplay) plays one game of each mode, its
# input is played again in the desktop window under Xvfb with Mesa's no-op GPU driver, frames
# back to back (--fast: game time runs as fast as the CPU allows, so an hour of play takes well
# under a minute), and the window's frame-time log (--frame-times) is summed up: p50, p99, the
# worst frame after the first menu frame, the five worst frames with what happened in them, and
# the plain frame (nothing happened in it) around score 100 against around score 10,000.
#
#   bench/frame_times.sh [BUILD_DIR] [SECONDS...]     defaults: build/default, 300 3600
#
# Not a test: the figures depend on the machine and its load. Results: bench/results/frame_times.md.
set -eu
build=${1:-build/default}
[ $# -gt 0 ] && shift
caps=${*:-300 3600}
sim=$build/tools/sim/velquar-sim
window=$build/host/desktop/velquar
seed=${VQ_SEED:-5}
for tool in "$sim" "$window" xvfb-run; do
    command -v "$tool" >/dev/null 2>&1 || { echo "frame_times: $tool not found (build first; apt-get install xvfb)" >&2; exit 1; }
done
tab=$(printf '\t')
work=$(mktemp -d "${TMPDIR:-/tmp}/vq-frame-times-XXXXXX")
trap 'rm -rf "$work"' EXIT

for cap in $caps; do
    for mode in tapping wave; do
        run=$work/$mode-$cap
        mkdir -p "$run"
        game=$("$sim" --no-jvm --autoplay "$mode" --games 1 --seed "$seed" --cap "$cap" \
                      --data "$run/sim-data" --record "$run/input.txt" | head -1)
        GALLIUM_NOOP=1 xvfb-run -a "$window" --no-jvm --fast --seed "$seed" --data "$run/data" \
            --script "$run/input.txt" --frame-times "$run/frames.tsv" >"$run/log.txt" 2>&1 || {
            echo "frame_times: the window failed ($mode, $cap s); its log:" >&2
            tail -20 "$run/log.txt" >&2
            exit 1
        }
        echo "== $mode, bot game capped at $cap s of game time: $game"
        # Each frame with the score so far (each cut plays the slice sound once) and whether it
        # comes after the first menu frame: microseconds, frame, score, after, what happened.
        awk -F'\t' -v OFS='\t' '
            NR == 1 { next }
            { score += gsub(/fruitSlice[.]wav/, "&", $3)
              print $2, $1, score, (menu > 0), $3
              if (menu == 0 && $3 ~ /enter MainMenu/) menu = $1 }' "$run/frames.tsv" >"$run/scored.tsv"
        sort -t"$tab" -k1,1 -g "$run/scored.tsv" >"$run/by-time.tsv"
        n=$(wc -l <"$run/by-time.tsv")
        at() { sed -n "${1}p" "$run/by-time.tsv" | cut -f1; }
        echo "frames $n, score $(tail -1 "$run/scored.tsv" | cut -f3); p50 $(at $((n / 2 + 1))) us, p99 $(at $((n * 99 / 100 + 1))) us"
        awk -F'\t' '$4 == 1 && $1 > 2000 { over++ } $4 == 1 && $1 > worst { worst = $1; wf = $2 }
            END { printf "after the first menu frame: worst %s us (frame %s), %d frames over 2 ms\n", worst, wf, over }' "$run/scored.tsv"
        for low in 100 10000; do
            awk -F'\t' -v low=$low '$5 == "" && $3 >= low && $3 < low + 100 { print $1 }' "$run/scored.tsv" | sort -g >"$run/plain.txt"
            m=$(wc -l <"$run/plain.txt")
            [ "$m" -gt 0 ] && echo "plain frames at score $low-$((low + 99)): median $(sed -n "$((m / 2 + 1))p" "$run/plain.txt") us ($m frames)"
        done
        echo "five worst frames (us, frame, score, after the menu, what happened):"
        sort -t"$tab" -k1,1 -g -r "$run/scored.tsv" | head -5 | sed 's/^/  /'
    done
done
