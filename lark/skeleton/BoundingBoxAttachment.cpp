/*
 * Creates bounding box attachments and gives each the function that frees it.
 */
#include "lark/skeleton/BoundingBoxAttachment.h"

#include "lark/skeleton/Memory.h"

namespace skel {
namespace {

void disposeBoundingBoxAttachment(skAttachment* attachment) {
    auto* self = reinterpret_cast<skBoundingBoxAttachment*>(attachment);
    // The vertex arrays are reached through the struct, so they go before the struct itself is
    // freed.
    skVertexAttachment_freeArrays(&self->super);
    skMemory_free(self);
}

}  // namespace

skBoundingBoxAttachment* skBoundingBoxAttachment_create(const char* name) {
    auto* self = skNew<skBoundingBoxAttachment>();
    skAttachment_init(&self->super.super, name, SK_ATTACHMENT_BOUNDING_BOX, disposeBoundingBoxAttachment);
    return self;
}

}  // namespace skel
