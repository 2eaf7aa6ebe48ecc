#!/usr/bin/env bash
# Installs what is missing, builds the engine and runs the demo client.
# Extra arguments go to the client.
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
"$LARK_ROOT/tools/setup.sh"

build="$LARK_ROOT/build"
cmake -S "$LARK_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$LARK_JOBS" --target pelu
exec "$build/app/ios/pelu" --resources "$LARK_ROOT/demo" "$@"
