// The engine's side of the bunnymark, each run in a process of its own
// (the orchestrating program starts them).
#pragma once

namespace lark {
namespace bench {

// The workload through the engine as the client runs it: a scene of
// `count` bunny nodes of size x size pixels, moved by a scheduled update,
// drawn by the director's frame into a headless 960 x 640 surface view and
// presented; glFinish ends each frame. Prints the RESULT line; 0 on
// success.
int runEngineFrames(int count, int size);

// Visit and queueing alone: the bunny field visited into a renderer that
// draws nothing, with every node moved between visits or none. Prints a
// VISIT line (median over the measured visits); 0 on success.
int runVisitOnly(int count, bool moving);

}  // namespace bench
}  // namespace lark
