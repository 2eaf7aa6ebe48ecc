// Keyed events: applying from the last time to the time fires every key in
// between (last time < key time <= time), also across a loop.
#pragma once

#include "lark/skeleton/Timeline.h"

namespace skel {

struct skEventTimeline {
    skTimeline super;
    int framesCount;   // frames
    float* frames;     // times, each its event's time
    skEvent** events;  // owned, one per frame
};

skEventTimeline* skEventTimeline_create(int frameCount);
// The timeline takes the event; the frame's time is the event's.
void skEventTimeline_setFrame(skEventTimeline* self, int frameIndex, skEvent* event);

}  // namespace skel
