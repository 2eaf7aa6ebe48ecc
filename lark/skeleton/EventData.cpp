/*
 * Allocates and frees event definitions; disposal also releases the name and string value, so both
 * must be skMemory allocations.
 */
#include "lark/skeleton/EventData.h"

#include "lark/skeleton/Memory.h"

namespace skel {

skEventData* skEventData_create(const char* name) {
    auto* self = skNew<skEventData>();
    self->name = skCopyText(name);
    return self;
}

void skEventData_dispose(skEventData* self) {
    skMemory_free(self->stringValue);
    skMemory_free(self->name);
    skMemory_free(self);
}

}  // namespace skel
