/*
 * Allocates and frees keyed events; disposal releases the string with the event and leaves the
 * borrowed definition alone.
 */
#include "lark/skeleton/Event.h"

#include "lark/skeleton/Memory.h"

namespace skel {

skEvent* skEvent_create(skEventData* data, float time) {
    auto* self = skNew<skEvent>();
    self->data = data;
    self->time = time;
    return self;
}

void skEvent_dispose(skEvent* self) {
    skMemory_free(self->stringValue);
    skMemory_free(self);
}

}  // namespace skel
