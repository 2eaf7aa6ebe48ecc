/*
 * Creates and frees IK constraint definitions. The non-zero defaults matter: the solver multiplies
 * by both, so a zero would cancel the bend or the whole correction.
 */
#include "lark/skeleton/IkConstraintData.h"

#include "lark/skeleton/Memory.h"

namespace skel {

skIkConstraintData* skIkConstraintData_create(const char* name) {
    auto* self = skNew<skIkConstraintData>();
    self->name = skCopyText(name);
    self->bendDirection = 1;
    self->mix = 1;
    return self;
}

void skIkConstraintData_dispose(skIkConstraintData* self) {
    skMemory_free(self->name);
    skMemory_free(self->bones);
    skMemory_free(self);
}

}  // namespace skel
