/*
 * Allocates and frees path constraint definitions; disposal releases the name and the bones array,
 * not the bone data or slot they refer to.
 */
#include "lark/skeleton/PathConstraintData.h"

#include "lark/skeleton/Memory.h"

namespace skel {

skPathConstraintData* skPathConstraintData_create(const char* name) {
    auto* self = skNew<skPathConstraintData>();
    self->name = skCopyText(name);
    return self;
}

void skPathConstraintData_dispose(skPathConstraintData* self) {
    skMemory_free(self->name);
    skMemory_free(self->bones);
    skMemory_free(self);
}

}  // namespace skel
