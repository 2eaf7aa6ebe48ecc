/*
 * Applies keyed colours and attachment switches to one slot of a skeleton. The create functions
 * size the arrays and install the apply and dispose operations, the setFrame functions fill one
 * frame at a time, and skTimeline_apply then reaches the functions here through the operations
 * table. Frame times must ascend, since the frame lookup searches them by halving. The casts from
 * skTimeline rely on the base record being the first member of each timeline.
 */
#include "lark/skeleton/SlotTimelines.h"

#include "lark/skeleton/Memory.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/Slot.h"
#include "lark/skeleton/TimelineSupport.h"

namespace skel {
namespace {

void applyColor(const skTimeline* timeline, skSkeleton* skeleton, float /*lastTime*/, float time,
                skEvent** /*events*/, int* /*eventsCount*/, float alpha) {
    const auto* self = reinterpret_cast<const skColorTimeline*>(timeline);
    float rgba[4];
    // Before the first key there is no value, so the slot keeps the colour it has.
    if (!skCurveTimeline_valuesAt(&self->super, self->frames, self->framesCount, kColorEntries, time, rgba)) {
        return;
    }
    skSlot* slot = skeleton->slots[self->slotIndex];
    float* channels[4] = {&slot->r, &slot->g, &slot->b, &slot->a};
    for (int i = 0; i < 4; ++i) {
        // A partial alpha moves the channel from its present value towards the key: 0.2 towards
        // 1.0 at alpha 0.25 gives 0.4. From 1 up the key is written as it is.
        if (alpha < 1) {
            *channels[i] += (rgba[i] - *channels[i]) * alpha;
        } else {
            *channels[i] = rgba[i];
        }
    }
}

void disposeAttachmentTimeline(skTimeline* timeline) {
    auto* self = reinterpret_cast<skAttachmentTimeline*>(timeline);
    skTimeline_deinit(timeline);
    // The names are separate copies, so they go before the array that points to them.
    for (int i = 0; i < self->framesCount; ++i) {
        skMemory_free(self->attachmentNames[i]);
    }
    skMemory_free(self->attachmentNames);
    skMemory_free(self->frames);
    skMemory_free(self);
}

void applyAttachment(const skTimeline* timeline, skSkeleton* skeleton, float /*lastTime*/, float time,
                     skEvent** /*events*/, int* /*eventsCount*/, float /*alpha*/) {
    const auto* self = reinterpret_cast<const skAttachmentTimeline*>(timeline);
    const int frame = skTimeline_switchFrame(self->frames, self->framesCount, time);
    if (frame < 0) {
        return;
    }
    const char* name = self->attachmentNames[frame];
    skSlot_setAttachment(
        skeleton->slots[self->slotIndex],
        name != nullptr ? skSkeleton_getAttachmentForSlotIndex(skeleton, self->slotIndex, name) : nullptr);
}

}  // namespace

skColorTimeline* skColorTimeline_create(int frameCount) {
    return skCurveTimeline_createValues<skColorTimeline>(SK_TIMELINE_COLOR, frameCount, kColorEntries,
                                                         applyColor,
                                                         skCurveTimeline_disposeValues<skColorTimeline>);
}

void skColorTimeline_setFrame(skColorTimeline* self, int frameIndex, float time, float r, float g, float b,
                              float a) {
    // Frames lie end to end, five floats each, so frame 2 starts at float 10. The index is not
    // checked against the frame count.
    float* frame = self->frames + frameIndex * kColorEntries;
    frame[0] = time;
    frame[1] = r;
    frame[2] = g;
    frame[3] = b;
    frame[4] = a;
}

skAttachmentTimeline* skAttachmentTimeline_create(int frameCount) {
    auto* self = skNew<skAttachmentTimeline>();
    skTimeline_init(&self->super, SK_TIMELINE_ATTACHMENT, applyAttachment, disposeAttachmentTimeline);
    // A negative count becomes 0, and applying a timeline without frames leaves the slot as it is.
    self->framesCount = frameCount > 0 ? frameCount : 0;
    self->frames = skNewArray<float>(size_t(self->framesCount));
    self->attachmentNames = skNewArray<char*>(size_t(self->framesCount));
    return self;
}

void skAttachmentTimeline_setFrame(skAttachmentTimeline* self, int frameIndex, float time,
                                   const char* attachmentName) {
    self->frames[frameIndex] = time;
    skSetText(&self->attachmentNames[frameIndex], attachmentName);
}

}  // namespace skel
