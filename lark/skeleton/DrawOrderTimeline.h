// Keyed draw orders: each frame gives, for every draw position, the index
// of the slot drawn there (or no order: the setup order).
#pragma once

#include "lark/skeleton/Timeline.h"

namespace skel {

struct skDrawOrderTimeline {
    skTimeline super;
    int framesCount;   // frames
    float* frames;     // times
    int** drawOrders;  // per frame: slotsCount slot indices, or null
    int slotsCount;
};

skDrawOrderTimeline* skDrawOrderTimeline_create(int frameCount, int slotsCount);
// Stores the time and a copy of slotsCount indices, or null.
void skDrawOrderTimeline_setFrame(skDrawOrderTimeline* self, int frameIndex, float time,
                                  const int* drawOrder);

}  // namespace skel
