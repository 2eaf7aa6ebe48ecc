/*
 * Creates and releases path attachments, and hands world positions over to the vertex attachment
 * code. The dispose function is registered at creation, so a path is released through its base
 * attachment.
 */
#include "lark/skeleton/PathAttachment.h"

#include "lark/skeleton/Memory.h"

namespace skel {
namespace {

void disposePathAttachment(skAttachment* attachment) {
    auto* self = reinterpret_cast<skPathAttachment*>(attachment);
    // The vertex arrays and lengths are reached through self, so self is freed last.
    skVertexAttachment_freeArrays(&self->super);
    skMemory_free(self->lengths);
    skMemory_free(self);
}

}  // namespace

skPathAttachment* skPathAttachment_create(const char* name) {
    auto* self = skNew<skPathAttachment>();
    skAttachment_init(&self->super.super, name, SK_ATTACHMENT_PATH, disposePathAttachment);
    return self;
}

void skPathAttachment_computeWorldVertices(const skPathAttachment* self, const skSlot* slot, int start,
                                           int count, float* output, int offset) {
    skVertexAttachment_computeWorldVerticesRange(&self->super, start, count, slot, output, offset);
}

}  // namespace skel
