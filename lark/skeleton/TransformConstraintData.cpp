/*
 * Creates and frees a constraint definition. Disposing releases the name and the array of bone
 * pointers, but not the bones or the target.
 */
#include "lark/skeleton/TransformConstraintData.h"

#include "lark/skeleton/Memory.h"

namespace skel {

skTransformConstraintData* skTransformConstraintData_create(const char* name) {
    auto* self = skNew<skTransformConstraintData>();
    self->name = skCopyText(name);
    return self;
}

void skTransformConstraintData_dispose(skTransformConstraintData* self) {
    skMemory_free(self->name);
    skMemory_free(self->bones);
    skMemory_free(self);
}

}  // namespace skel
