#!/usr/bin/env bash
# Builds the game and starts it in a window (velquar). Without a display, says so and shows how to
# play anyway: under a virtual display, or headless with velquar-sim. Arguments go to velquar
# (e.g. scripts/play.sh --seed 7 --record session.txt); see docs/desktop.md.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# Only the game, its resources and the desktop program. A tree that scripts/test.sh configured
# keeps its tests (they are just not built here); a new one is configured without them, so playing
# needs neither the test packages nor the npm registry. Once configured, the build itself notices
# changed CMake files, so a second run with nothing changed does no work.
if [ ! -f build/default/CMakeCache.txt ]; then
  cmake --preset default -DVQ_BUILD_TESTS=OFF -DVQ_BUILD_BENCH=OFF >/dev/null
fi
cmake --build --preset default -j "$(nproc)" --target velquar_desktop_app
bin=build/default/host/desktop/velquar
sim=build/default/tools/sim/velquar-sim

no_display() {
  cat >&2 <<EOF
No display: velquar opens a window and needs an X11 or Wayland session (DISPLAY or WAYLAND_DISPLAY).
Run it on a virtual display instead (nothing to see, but scripts, recordings and screenshots work):
  xvfb-run -a $bin --script session.txt --record replay.txt
or drive the game headless, one command a line (docs/sim.md):
  cmake --build --preset default --target velquar-sim && $sim
EOF
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  no_display
  exit 1
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$bin" "$@" 2> >(tee "$log" >&2) || status=$?
wait
# DISPLAY set, but no server answers there.
if [ "$status" -eq 1 ] && grep -q "^desktop: no display" "$log"; then
  no_display
fi
exit "$status"
