#!/usr/bin/env bash
# Installs what is missing, builds the engine, stages the demo game (its
# scripts and generated resources, in build/demo-game) and runs the client
# on it. With a display the client opens its window and runs until it is
# closed; without one it runs 1210 frames headless at a fixed 1/60 s step
# (the title, the game scene and every scene of the tour, demo/README.txt)
# and saves a frame of each scene as build/pelu-demo-<scene>.png. Extra
# arguments go to the client.
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
"$LARK_ROOT/tools/setup.sh"

build="$LARK_ROOT/build"
cmake -S "$LARK_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARK_LINKER="${LARK_LINKER:-}"
cmake --build "$build" -j "$LARK_JOBS" --target pelu demo_resources
pelu="$build/app/ios/pelu"
demo="$build/demo-game"
if [[ -n "${DISPLAY:-}" ]]; then
  exec "$pelu" --resources "$demo" "$@"
fi
# Frames well inside each scene of the tour.
shots=()
for scene in title:30 game:240 settings:480 editor:660 armatures:840 skeletons:1020 builder:1200; do
  shots+=(--screenshot-at "${scene#*:}:$build/pelu-demo-${scene%%:*}.png")
done
"$pelu" --resources "$demo" --headless --fixed-step --frames 1210 "${shots[@]}" "$@"
echo "run-demo: no display; a frame of each scene is in $build/pelu-demo-*.png"
