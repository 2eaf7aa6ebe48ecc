/*
 * Creates and frees the setup record of a slot. Both strings belong to the record and are freed
 * with it, while the bone data is only pointed to and is not freed here.
 */
#include "lark/skeleton/SlotData.h"

#include "lark/skeleton/Memory.h"

namespace skel {

skSlotData* skSlotData_create(int index, const char* name, skBoneData* boneData) {
    auto* self = skNew<skSlotData>();
    self->index = index;
    self->name = skCopyText(name);
    self->boneData = boneData;
    self->r = 1;
    self->g = 1;
    self->b = 1;
    self->a = 1;
    return self;
}

void skSlotData_dispose(skSlotData* self) {
    skMemory_free(self->name);
    skMemory_free(self->attachmentName);
    skMemory_free(self);
}

void skSlotData_setAttachmentName(skSlotData* self, const char* attachmentName) {
    skSetText(&self->attachmentName, attachmentName);
}

}  // namespace skel
