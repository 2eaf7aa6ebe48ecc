/*
 * Stores a list of timelines and plays it onto a skeleton. Applying is mixing at alpha 1; mixing
 * wraps the times first, then hands them to the timelines in array order.
 */
#include "lark/skeleton/Animation.h"

#include <cmath>

#include "lark/skeleton/Memory.h"
#include "lark/skeleton/Timeline.h"

namespace skel {

skAnimation* skAnimation_create(const char* name, int timelinesCount) {
    auto* self = skNew<skAnimation>();
    self->name = skCopyText(name);
    self->timelinesCount = timelinesCount > 0 ? timelinesCount : 0;
    self->timelines = skNewArray<skTimeline*>(size_t(self->timelinesCount));
    return self;
}

void skAnimation_dispose(skAnimation* self) {
    for (int i = 0; i < self->timelinesCount; ++i) {
        if (self->timelines[i] != nullptr) {
            skTimeline_dispose(self->timelines[i]);
        }
    }
    skMemory_free(self->timelines);
    skMemory_free(self->name);
    skMemory_free(self);
}

void skAnimation_apply(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                       skEvent** events, int* eventsCount) {
    skAnimation_mix(self, skeleton, lastTime, time, loop, events, eventsCount, 1);
}

void skAnimation_mix(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                     skEvent** events, int* eventsCount, float alpha) {
    if (loop && self->duration != 0) {
        time = std::fmod(time, self->duration);
        // A negative lastTime, such as the -1 a new track entry starts with, is kept so that it
        // stays below the wrapped time. With a duration of 2, times 3.5 and 4.5 become 1.5 and
        // 0.5, and a last time above the current one marks a wrap.
        if (lastTime > 0) {
            lastTime = std::fmod(lastTime, self->duration);
        }
    }
    for (int i = 0; i < self->timelinesCount; ++i) {
        if (self->timelines[i] != nullptr) {
            skTimeline_apply(self->timelines[i], skeleton, lastTime, time, events, eventsCount, alpha);
        }
    }
}

}  // namespace skel
