#!/usr/bin/env bash
# Installs what is missing, builds the engine, stages the demo game (its
# scripts and generated resources, in build/demo-game) and runs the client
# on it. With a display the client opens its window and runs until it is
# closed; without one it runs 180 frames headless at a fixed 1/60 s step
# (the title, the fade and the game scene) and saves the last frame as
# build/pelu-demo.png. Extra arguments go to the client.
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
screenshot="$build/pelu-demo.png"
"$pelu" --resources "$demo" --headless --fixed-step --frames 180 --screenshot "$screenshot" "$@"
echo "run-demo: no display; the last frame is in $screenshot"
