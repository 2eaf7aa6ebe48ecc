/*
 * Applies keyed vertex deformations to the buffer a slot holds for its attachment. Each key owns a
 * copy of its vertices, with frameVerticesCount floats to a key. On apply, the slot must be
 * showing the keyed attachment or a mesh linked to it; the slot's buffer is then sized, and the
 * vertices interpolated between two keys are written or blended in. slotIndex and attachment are
 * not set on creation and have to be in place first.
 */
#include "lark/skeleton/DeformTimeline.h"

#include <cstring>

#include "lark/skeleton/Memory.h"
#include "lark/skeleton/MeshAttachment.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/Slot.h"
#include "lark/skeleton/TimelineSupport.h"

namespace skel {
namespace {

void disposeDeformTimeline(skTimeline* timeline) {
    auto* self = reinterpret_cast<skDeformTimeline*>(timeline);
    skCurveTimeline_deinit(&self->super);
    // framesCount is the number of keys here, one time float each, so it also bounds
    // frameVertices.
    for (int i = 0; i < self->framesCount; ++i) {
        skMemory_free(self->frameVertices[i]);
    }
    skMemory_free(self->frameVertices);
    skMemory_free(self->frames);
    skMemory_free(self);
}

// The slot shows the keyed attachment, or a mesh linked to it that takes
// its deformation.
bool showsDeformedAttachment(const skSlot* slot, const skVertexAttachment* attachment) {
    const skAttachment* shown = slot->attachment;
    if (shown == &attachment->super) {
        return true;
    }
    if (shown == nullptr || shown->type != SK_ATTACHMENT_MESH) {
        return false;
    }
    const auto* mesh = reinterpret_cast<const skMeshAttachment*>(shown);
    return mesh->inheritDeform && mesh->parentMesh != nullptr &&
           reinterpret_cast<const skVertexAttachment*>(mesh->parentMesh) == attachment;
}

// Room for count floats; the old values are dropped when the buffer grows.
bool reserveDeform(skSlot* slot, int count) {
    // On growth the count keeps its old, smaller value, which tells applyDeform that the new
    // buffer has nothing to blend with.
    if (slot->attachmentVerticesCount < count && slot->attachmentVerticesCapacity < count) {
        skMemory_free(slot->attachmentVertices);
        slot->attachmentVertices = skNewArray<float>(size_t(count));
        if (slot->attachmentVertices == nullptr) {
            // The old buffer is gone, so neither size may go on describing it.
            slot->attachmentVerticesCapacity = 0;
            slot->attachmentVerticesCount = 0;
            return false;
        }
        slot->attachmentVerticesCapacity = count;
    }
    return true;
}

void applyDeform(const skTimeline* timeline, skSkeleton* skeleton, float /*lastTime*/, float time,
                 skEvent** /*events*/, int* /*eventsCount*/, float alpha) {
    const auto* self = reinterpret_cast<const skDeformTimeline*>(timeline);
    skSlot* slot = skeleton->slots[self->slotIndex];
    if (!showsDeformedAttachment(slot, self->attachment)) {
        return;
    }
    const float* frames = self->frames;
    if (self->framesCount == 0 || time < frames[0]) {
        return;
    }
    const int vertexCount = self->frameVerticesCount;
    if (!reserveDeform(slot, vertexCount)) {
        return;
    }
    // A buffer that held something else is set, never blended with.
    if (slot->attachmentVerticesCount != vertexCount) {
        alpha = 1;
    }
    // Set after the comparison above, which needs the old count.
    slot->attachmentVerticesCount = vertexCount;
    float* vertices = slot->attachmentVertices;

    const int last = self->framesCount - 1;
    // A NaN time lands here too, on the last key.
    if (!(time < frames[last])) {
        const float* lastVertices = self->frameVertices[last];
        if (alpha < 1) {
            for (int i = 0; i < vertexCount; ++i) vertices[i] += (lastVertices[i] - vertices[i]) * alpha;
        } else {
            std::memcpy(vertices, lastVertices, sizeof(float) * size_t(vertexCount));
        }
        return;
    }
    // With a step of 1 the result is a key number: keys frame - 1 and frame surround the time, and
    // the curve of that span has index frame - 1.
    const int frame = skTimeline_searchFrame(frames, self->framesCount, time, 1);
    const float* prevVertices = self->frameVertices[frame - 1];
    const float* nextVertices = self->frameVertices[frame];
    const float percent =
        skCurveTimeline_framePercent(&self->super, frame - 1, time, frames[frame - 1], frames[frame]);
    if (alpha < 1) {
        for (int i = 0; i < vertexCount; ++i) {
            const float prev = prevVertices[i];
            // From 2 to 6 at percent 0.5 the target is 4; a vertex at 0 with alpha 0.25 moves to
            // 1.
            vertices[i] += (prev + (nextVertices[i] - prev) * percent - vertices[i]) * alpha;
        }
    } else {
        for (int i = 0; i < vertexCount; ++i) {
            const float prev = prevVertices[i];
            vertices[i] = prev + (nextVertices[i] - prev) * percent;
        }
    }
}

}  // namespace

skDeformTimeline* skDeformTimeline_create(int frameCount, int frameVerticesCount) {
    auto* self = skNew<skDeformTimeline>();
    skCurveTimeline_init(&self->super, SK_TIMELINE_DEFORM, frameCount, applyDeform, disposeDeformTimeline);
    // A negative count becomes 0, which applyDeform treats as no keys.
    self->framesCount = frameCount > 0 ? frameCount : 0;
    self->frames = skNewArray<float>(size_t(self->framesCount));
    self->frameVertices = skNewArray<float*>(size_t(self->framesCount));
    self->frameVerticesCount = frameVerticesCount > 0 ? frameVerticesCount : 0;
    return self;
}

void skDeformTimeline_setFrame(skDeformTimeline* self, int frameIndex, float time, const float* vertices) {
    self->frames[frameIndex] = time;
    // Frees the earlier copy so a key can be set again without leaking it.
    skMemory_free(self->frameVertices[frameIndex]);
    float* copy = skNewArray<float>(size_t(self->frameVerticesCount));
    if (copy != nullptr && self->frameVerticesCount > 0) {
        // The caller keeps its own array, which must hold frameVerticesCount floats.
        std::memcpy(copy, vertices, sizeof(float) * size_t(self->frameVerticesCount));
    }
    self->frameVertices[frameIndex] = copy;
}

}  // namespace skel
