/*
 * Steps a skeleton through keyed draw orders without blending. Creation installs the apply and
 * dispose callbacks in the base timeline, setFrame fills the per-frame arrays, and applying
 * rewrites skeleton->drawOrder from skeleton->slots. When skTimeline_switchFrame gives a negative
 * index, the current order stays as it is.
 */
#include "lark/skeleton/DrawOrderTimeline.h"

#include <cstring>

#include "lark/skeleton/Memory.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/TimelineSupport.h"

namespace skel {
namespace {

void disposeDrawOrderTimeline(skTimeline* timeline) {
    auto* self = reinterpret_cast<skDrawOrderTimeline*>(timeline);
    skTimeline_deinit(timeline);
    for (int i = 0; i < self->framesCount; ++i) {
        skMemory_free(self->drawOrders[i]);
    }
    // The inner arrays go first and self last, since the loop and these calls still read through
    // it.
    skMemory_free(self->drawOrders);
    skMemory_free(self->frames);
    skMemory_free(self);
}

void applyDrawOrder(const skTimeline* timeline, skSkeleton* skeleton, float /*lastTime*/, float time,
                    skEvent** /*events*/, int* /*eventsCount*/, float /*alpha*/) {
    const auto* self = reinterpret_cast<const skDrawOrderTimeline*>(timeline);
    const int frame = skTimeline_switchFrame(self->frames, self->framesCount, time);
    if (frame < 0) {
        return;
    }
    const int* drawOrder = self->drawOrders[frame];
    if (drawOrder == nullptr) {
        std::memcpy(skeleton->drawOrder, skeleton->slots, sizeof(skSlot*) * size_t(self->slotsCount));
        return;
    }
    for (int i = 0; i < self->slotsCount; ++i) {
        // Indices refer to the setup order, not to the previous draw order, so keys do not build
        // on each other: {2, 0, 1} draws slots[2] first, then slots[0] and slots[1].
        skeleton->drawOrder[i] = skeleton->slots[drawOrder[i]];
    }
}

}  // namespace

skDrawOrderTimeline* skDrawOrderTimeline_create(int frameCount, int slotsCount) {
    auto* self = skNew<skDrawOrderTimeline>();
    skTimeline_init(&self->super, SK_TIMELINE_DRAWORDER, applyDrawOrder, disposeDrawOrderTimeline);
    // A negative count becomes 0, or the size_t casts below would turn it into a huge size.
    self->framesCount = frameCount > 0 ? frameCount : 0;
    self->frames = skNewArray<float>(size_t(self->framesCount));
    self->drawOrders = skNewArray<int*>(size_t(self->framesCount));
    self->slotsCount = slotsCount;
    return self;
}

void skDrawOrderTimeline_setFrame(skDrawOrderTimeline* self, int frameIndex, float time,
                                  const int* drawOrder) {
    self->frames[frameIndex] = time;
    skMemory_free(self->drawOrders[frameIndex]);
    // Cleared before the copy, so a null order does not leave the freed pointer behind for
    // disposal to free again.
    self->drawOrders[frameIndex] = nullptr;
    if (drawOrder != nullptr) {
        int* copy = skNewArray<int>(size_t(self->slotsCount));
        if (copy != nullptr && self->slotsCount > 0) {
            std::memcpy(copy, drawOrder, sizeof(int) * size_t(self->slotsCount));
        }
        self->drawOrders[frameIndex] = copy;
    }
}

}  // namespace skel
