// The part shared by attachments made of vertices (bounding boxes, meshes,
// paths), and how those vertices become skeleton-space positions for a
// slot: attached to the slot's bone, or weighted over several bones.
#pragma once

#include "lark/skeleton/Attachment.h"

namespace skel {

struct skSlot;

struct skVertexAttachment {
    skAttachment super;
    // Null when unweighted; otherwise, per vertex, a count n and n bone
    // indices into the skeleton's bones.
    int bonesCount;
    int* bones;
    // Unweighted: x, y per vertex in the slot bone's space. Weighted: x, y,
    // weight per (vertex, bone) pair in the order of `bones`, each in that
    // bone's space.
    int verticesCount;
    float* vertices;
    int worldVerticesLength;  // floats of world output: two per vertex
};

// skAttachment_deinit, then the bone and vertex arrays.
void skVertexAttachment_freeArrays(skVertexAttachment* self);

// Writes count floats of skeleton-space positions (the skeleton's x, y
// included) to worldVertices[offset...], starting at float `start` (even)
// of the vertex list. The slot's deform buffer, when it holds values,
// replaces unweighted positions and offsets weighted ones.
void skVertexAttachment_computeWorldVerticesRange(const skVertexAttachment* self, int start, int count,
                                                  const skSlot* slot, float* worldVertices, int offset);
// All worldVerticesLength floats.
void skVertexAttachment_computeWorldVertices(const skVertexAttachment* self, const skSlot* slot,
                                             float* worldVertices);

}  // namespace skel
