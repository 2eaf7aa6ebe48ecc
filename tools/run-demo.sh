#!/usr/bin/env bash
# Installs what is missing, builds the engine and runs the demo client.
# With a display the client opens its window and runs until it is closed;
# without one it runs 120 frames headless and saves the last frame as
# build/pelu-demo.png. Extra arguments go to the client.
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
"$LARK_ROOT/tools/setup.sh"

build="$LARK_ROOT/build"
cmake -S "$LARK_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARK_LINKER="${LARK_LINKER:-}"
cmake --build "$build" -j "$LARK_JOBS" --target pelu
pelu="$build/app/ios/pelu"
if [[ -n "${DISPLAY:-}" ]]; then
  exec "$pelu" --resources "$LARK_ROOT/demo" "$@"
fi
screenshot="$build/pelu-demo.png"
"$pelu" --resources "$LARK_ROOT/demo" --headless --frames 120 --screenshot "$screenshot" "$@"
echo "run-demo: no display; the last frame is in $screenshot"
