// Keyed vertex arrays of one vertex attachment in one slot, written into
// the slot's deform buffer: positions for unweighted attachments, offsets
// for weighted ones. Also applies to linked meshes that inherit the
// attachment's deformation.
#pragma once

#include "lark/skeleton/Timeline.h"

namespace skel {

struct skVertexAttachment;

struct skDeformTimeline {
    skCurveTimeline super;
    int framesCount;  // frames
    float* frames;    // times
    int frameVerticesCount;
    float** frameVertices;  // per frame, frameVerticesCount floats
    int slotIndex;
    skVertexAttachment* attachment;  // borrowed: the attachment the keys were made for
};

skDeformTimeline* skDeformTimeline_create(int frameCount, int frameVerticesCount);
// Stores the time and a copy of frameVerticesCount floats.
void skDeformTimeline_setFrame(skDeformTimeline* self, int frameIndex, float time, const float* vertices);

}  // namespace skel
