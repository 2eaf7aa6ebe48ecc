#include "lark/skeleton/EventTimeline.h"

#include "lark/skeleton/Event.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/TimelineSupport.h"

namespace skel {
namespace {

// The float nearest the largest int: later than any key.
constexpr float kEndOfTime = 2147483648.0f;

void disposeEventTimeline(skTimeline* timeline) {
    auto* self = reinterpret_cast<skEventTimeline*>(timeline);
    skTimeline_deinit(timeline);
    for (int i = 0; i < self->framesCount; ++i) {
        if (self->events[i] != nullptr) {
            skEvent_dispose(self->events[i]);
        }
    }
    skMemory_free(self->events);
    skMemory_free(self->frames);
    skMemory_free(self);
}

// Steps 3 to 5 of an application: the keys after lastTime up to time.
void fireKeys(const skEventTimeline* self, float lastTime, float time, skEvent** events, int* eventsCount) {
    const float* frames = self->frames;
    const int count = self->framesCount;
    if (time < frames[0]) {
        return;
    }
    int frame = 0;
    if (!(lastTime < frames[0])) {
        frame = skTimeline_searchFrame(frames, count, lastTime, 1);
        // Keys sharing a time fire together.
        const float frameTime = frames[frame];
        while (frame > 0 && frames[frame - 1] == frameTime) {
            --frame;
        }
    }
    for (; frame < count && time >= frames[frame]; ++frame) {
        events[(*eventsCount)++] = self->events[frame];
    }
}

void applyEvents(const skTimeline* timeline, skSkeleton* /*skeleton*/, float lastTime, float time,
                 skEvent** events, int* eventsCount, float /*alpha*/) {
    const auto* self = reinterpret_cast<const skEventTimeline*>(timeline);
    // A pose-only application (the outgoing animation of a mix) fires nothing.
    if (events == nullptr || self->framesCount == 0) {
        return;
    }
    const float lastKey = self->frames[self->framesCount - 1];
    if (lastTime > time) {
        // Looped since the last application: the keys up to the end, then
        // every key from the start.
        if (lastTime < lastKey) {
            fireKeys(self, lastTime, kEndOfTime, events, eventsCount);
        }
        lastTime = -1;
    } else if (lastTime >= lastKey) {
        return;
    }
    fireKeys(self, lastTime, time, events, eventsCount);
}

}  // namespace

skEventTimeline* skEventTimeline_create(int frameCount) {
    auto* self = skNew<skEventTimeline>();
    skTimeline_init(&self->super, SK_TIMELINE_EVENT, applyEvents, disposeEventTimeline);
    self->framesCount = frameCount > 0 ? frameCount : 0;
    self->frames = skNewArray<float>(size_t(self->framesCount));
    self->events = skNewArray<skEvent*>(size_t(self->framesCount));
    return self;
}

void skEventTimeline_setFrame(skEventTimeline* self, int frameIndex, skEvent* event) {
    self->frames[frameIndex] = event->time;
    if (self->events[frameIndex] != nullptr) {
        skEvent_dispose(self->events[frameIndex]);
    }
    self->events[frameIndex] = event;
}

}  // namespace skel
