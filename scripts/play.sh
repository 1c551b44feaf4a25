#!/usr/bin/env bash
# Builds the game and starts it in a window. Without a display, says how to play anyway.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
bin=build/default/host/desktop/velquar
if [ ! -x "$bin" ]; then
  echo "The desktop player is not built yet; starting the game headless:"
  exec build/default/tools/sim/velquar-sim --script /dev/null
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. Run it under a virtual display:  xvfb-run -a $bin"
  echo "or drive the game headless:                      build/default/tools/sim/velquar-sim"
  exit 1
fi
exec "$bin" "$@"
