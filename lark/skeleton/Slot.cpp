/*
 * Holds a slot's current colour and attachment and returns both to the setup state on request.
 * Every attachment change here goes through skSlot_setAttachment, except the direct clearing that
 * precedes the setup lookup.
 */
#include "lark/skeleton/Slot.h"

#include "lark/skeleton/Bone.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SlotData.h"

namespace skel {

skSlot* skSlot_create(skSlotData* data, skBone* bone) {
    auto* self = skNew<skSlot>();
    self->data = data;
    self->bone = bone;
    // The bone must be stored before this call, which reaches the skeleton and its time through
    // it.
    skSlot_setToSetupPose(self);
    return self;
}

void skSlot_dispose(skSlot* self) {
    skMemory_free(self->attachmentVertices);
    skMemory_free(self);
}

void skSlot_setToSetupPose(skSlot* self) {
    const skSlotData* data = self->data;
    self->r = data->r;
    self->g = data->g;
    self->b = data->b;
    self->a = data->a;
    if (data->attachmentName == nullptr) {
        skSlot_setAttachment(self, nullptr);
        return;
    }
    // Cleared first, so that finding the same attachment again still
    // stamps the time and empties the deform buffer.
    self->attachment = nullptr;
    skSlot_setAttachment(
        self, skSkeleton_getAttachmentForSlotIndex(self->bone->skeleton, data->index, data->attachmentName));
}

void skSlot_setAttachment(skSlot* self, skAttachment* attachment) {
    if (attachment == self->attachment) {
        return;
    }
    self->attachment = attachment;
    self->attachmentTime = self->bone->skeleton->time;
    // Only the count drops to 0; the buffer and its capacity stay until skSlot_dispose.
    self->attachmentVerticesCount = 0;
}

}  // namespace skel
