// The engine's side of the bunnymark, each run in a process of its own
// (the orchestrating program starts them).
#pragma once

#include <memory>

namespace lark {
class LKEAGLView;

namespace bench {

// The director on a headless 960 x 640 surface view, as the client sets it
// up (one pixel per point, the workload's clear colour), its context
// current; null (with a message) when EGL/Mesa gives no surface.
std::unique_ptr<LKEAGLView> openDirectorSurface();
// One display-link frame: the director's main loop, then glFinish.
void runDirectorFrame(LKEAGLView* surface);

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
