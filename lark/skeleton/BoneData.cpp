/*
 * Creates and frees the setup-pose record of a bone; the text from skCopyText belongs to the
 * record, while the parent is left alone on dispose.
 */
#include "lark/skeleton/BoneData.h"

#include "lark/skeleton/Memory.h"

namespace skel {

skBoneData* skBoneData_create(int index, const char* name, skBoneData* parent) {
    auto* self = skNew<skBoneData>();
    self->index = index;
    self->name = skCopyText(name);
    self->parent = parent;
    self->scaleX = 1;
    self->scaleY = 1;
    self->inheritRotation = 1;
    self->inheritScale = 1;
    return self;
}

void skBoneData_dispose(skBoneData* self) {
    skMemory_free(self->name);
    skMemory_free(self);
}

}  // namespace skel
