// Skeleton nodes through the director's frames, headless, beside sprites.
#pragma once

#include <cstdint>

namespace lark {
namespace bench {

struct FrameFigures {
    bool ok = false;
    int skeletons = 0;
    int quads = 0;  // attachments the skeletons draw per frame
    int sprites = 0;
    double skeletonFrameMs = 0;  // medians of whole frames (main loop + glFinish)
    double spriteFrameMs = 0;
    double skeletonMainCpuMs = 0;  // the main thread's CPU time per frame
    double spriteMainCpuMs = 0;
    // Heap blocks asked for by update, apply and draw of every skeleton,
    // and by the renderer, over the counted frames after the warm-up.
    int64_t allocationsAfterWarmUp = 0;
    int countedFrames = 0;
};

// 100 animated skeletons of 40 bones and 30 region attachments, and 3,000
// moving sprites, each in a 960 x 640 scene of its own drawn by the
// director into a headless surface, in turns.
FrameFigures measureFrames(int frames, int runs);

}  // namespace bench
}  // namespace lark
