// LÖVE 11.4's run of the bunnymark workload (the workload folder's love/
// game, SpriteBatch mode), started from this run under a virtual X display
// (xvfb-run), so that the script-driven engine and LÖVE are measured in one
// run on the same machine state.
#pragma once

#include <string>

#include "bench/bunnymark/ResultLine.h"

namespace lark {
namespace bench {

// Whether love and xvfb-run are on PATH; otherwise why not.
bool lovePeerAvailable(std::string* why);

// One cell through LÖVE, LP_NUM_THREADS=4 and vblank_mode=0; with the
// malloc settings, glibc gets the same two thresholds as tunables.
PeerFigures runLovePeer(int count, int size, bool mallocSettings);

}  // namespace bench
}  // namespace lark
