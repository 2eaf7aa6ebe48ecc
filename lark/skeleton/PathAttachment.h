// The curve a path constraint follows: its vertices are the control points
// (incoming handle, point, outgoing handle per path point) and `lengths`
// the cumulative length at the end of each curve.
#pragma once

#include "lark/skeleton/VertexAttachment.h"

namespace skel {

struct skPathAttachment {
    skVertexAttachment super;
    int lengthsLength;  // vertex count / 3
    float* lengths;
    int closed;
    int constantSpeed;
};

skPathAttachment* skPathAttachment_create(const char* name);
// count floats of world positions beginning at float `start` of the
// vertex list, written from output[offset] on.
void skPathAttachment_computeWorldVertices(const skPathAttachment* self, const skSlot* slot, int start,
                                           int count, float* output, int offset);

}  // namespace skel
