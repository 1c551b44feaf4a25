#!/bin/sh
# Makes the README's screenshots (docs/screenshots/*.png) by driving velquar-sim through one
# session: main menu, knife selector, a cut in the tapping game, the game over countdown, the
# highscore popup and a throw in the fruit wave. The seed is fixed, so the same build makes the
# same pictures; the waits below are the moments of that seed. Where xvfb-run is installed, the
# desktop program also shows the main menu and the board in a tall phone's 19.5:9 window
# (540 x 1170) under Xvfb, to show what fills the bars around the design area, and then every
# screen in windows of the shapes of a tablet (1536 x 2048), a tall phone (1080 x 2340) and the
# design itself (480 x 800), into docs/screenshots/screens/WxH/ (see docs/sim.md).
#
#   tools/sim/make-screenshots.sh [path/to/velquar-sim]   (default: build/default/tools/sim/)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
sim=${1:-$root/build/default/tools/sim/velquar-sim}
out=$root/docs/screenshots
if [ ! -x "$sim" ]; then
    echo "make-screenshots: no velquar-sim at $sim (build it first, or pass its path)" >&2
    exit 1
fi
mkdir -p "$out"

# The main menu and the knife selector it opens for a tapping game, shot into folder $1.
menu_and_selector() {
    printf 'screenshot %s/main-menu.png\nclick btnPlayTap\nwait 0.5\nscreenshot %s/knife-selector.png\n' "$1" "$1"
}

# A tapping game of seed 1, from its first frame to the main menu again, shot into folder $1:
# the cut (tapping.png), a miss on its way out (into $2, if given), the game over countdown and
# the highscore popup.
tapping_game() {
    cat <<SCRIPT
# Tapping game: the knife meets the sliding fruit; the cut a few frames later.
step 44
tap 240 60
step 10
screenshot $1/tapping.png
# A throw that meets nothing ends the game; the countdown runs.
step 37
tap 240 60
SCRIPT
    [ -n "${2:-}" ] && printf 'step 26\nscreenshot %s\n' "$2"
    cat <<SCRIPT
wait 2
screenshot $1/game-over.png
wait 3.5
click btnQuit
wait 0.4
screenshot $1/highscore.png
click btnContinue
wait 2
SCRIPT
}

"$sim" --no-jvm --seed 1 >"$out/.session.jsonl" <<SCRIPT
$(menu_and_selector "$out")
click btnSelect
wait 2
$(tapping_game "$out")
# Fruit wave: a swipe from below the border toward the first fruit, the knife on its way.
click btnPlayWave
wait 0.5
click btnSelect
wait 2
step 25
touch down 200 140
touch move 198.3 200
touch up 198.3 200
step 4
screenshot $out/fruit-wave.png
quit
SCRIPT

# Every command must have worked; the session's lines say which did not.
if grep -q '"ok":false' "$out/.session.jsonl"; then
    grep '"ok":false' "$out/.session.jsonl" >&2
    echo "make-screenshots: some commands failed (see above); the pictures may be wrong" >&2
    exit 1
fi
rm -f "$out/.session.jsonl"

desktop=$(dirname "$sim")/../../host/desktop/velquar
if command -v xvfb-run >/dev/null && [ -x "$desktop" ]; then
    data=$(mktemp -d)
    cat >"$data/script.txt" <<SCRIPT
step 10
screenshot $out/tall-main-menu.png
click btnPlayTap
wait 0.5
click btnSelect
wait 3
screenshot $out/tall-tapping.png
quit
SCRIPT
    xvfb-run -a -s '-screen 0 1080x2340x24' "$desktop" --no-jvm --seed 1 --fast --window 540x1170 \
        --data "$data/data" --script "$data/script.txt" >"$data/log" 2>&1 || {
        cat "$data/log" >&2
        echo "make-screenshots: the desktop program failed under Xvfb" >&2
        rm -rf "$data"
        exit 1
    }
    # Every screen, in windows of three shapes. The moments are those of the sim's session above:
    # the tutorial, a cut, a miss on its way out with its trail, the game over card, the highscore,
    # the fruit wave with fruits coming in over both edges, the pause and the quit confirmation.
    for size in 1536x2048 1080x2340 480x800; do
        dir=$out/screens/$size
        mkdir -p "$dir"
        rm -rf "$data/data"
        cat >"$data/script.txt" <<SCRIPT
step 10
$(menu_and_selector "$dir")
click btnNext
step 6
screenshot $dir/knife-selector-slide.png
click btnPrev
wait 0.5
click btnSelect
wait 2
screenshot $dir/tutorial.png
$(tapping_game "$dir" "$dir/tapping-miss.png")
click btnPlayWave
wait 0.5
click btnSelect
wait 2
step 88
screenshot $dir/fruit-wave.png
click btnPause
wait 0.3
screenshot $dir/pause.png
click btnQuit
wait 0.3
screenshot $dir/quit-confirm.png
quit
SCRIPT
        xvfb-run -a -s '-screen 0 1600x2400x24' "$desktop" --no-jvm --seed 1 --fast --window "$size" \
            --data "$data/data" --script "$data/script.txt" >"$data/log" 2>&1 || {
            cat "$data/log" >&2
            echo "make-screenshots: the desktop program failed under Xvfb at $size" >&2
            rm -rf "$data"
            exit 1
        }
    done
    rm -rf "$data"
else
    echo "make-screenshots: no xvfb-run or no $desktop: the tall-window pictures are left as they are" >&2
fi
ls "$out"/*.png "$out"/screens/*/*.png 2>/dev/null
