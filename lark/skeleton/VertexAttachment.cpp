/*
 * Turns an attachment's local vertices into skeleton-space x, y pairs, either through the slot's
 * one bone or as a weighted sum over several. The whole-attachment call passes its full length to
 * the range call, which does the work and picks the path by whether `bones` is null. Bone
 * matrices, skeleton position and deform values are read as they stand, so the bones' world
 * transforms must be up to date before the call. Nothing in the attachment or the slot is changed.
 */
#include "lark/skeleton/VertexAttachment.h"

#include "lark/skeleton/Bone.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/Slot.h"

namespace skel {

// Frees what self holds but not self, and leaves the array pointers as they were.
void skVertexAttachment_freeArrays(skVertexAttachment* self) {
    skAttachment_deinit(&self->super);
    skMemory_free(self->bones);
    skMemory_free(self->vertices);
}

void skVertexAttachment_computeWorldVerticesRange(const skVertexAttachment* self, int start, int count,
                                                  const skSlot* slot, float* worldVertices, int offset) {
    const skSkeleton* skeleton = slot->bone->skeleton;
    const float skeletonX = skeleton->x;
    const float skeletonY = skeleton->y;
    const int deformLength = slot->attachmentVerticesCount;
    const float* deform = slot->attachmentVertices;
    const int end = offset + count;

    // One bone moves all vertices, so its translation and the skeleton's position are added up
    // once, before the loop.
    if (self->bones == nullptr) {
        const float* vertices = deformLength > 0 ? deform : self->vertices;
        const skBone* bone = slot->bone;
        const float x = skeletonX + bone->worldX;
        const float y = skeletonY + bone->worldY;
        for (int v = start, w = offset; w < end; v += 2, w += 2) {
            const float vx = vertices[v];
            const float vy = vertices[v + 1];
            worldVertices[w] = vx * bone->m00 + vy * bone->m01 + x;
            worldVertices[w + 1] = vx * bone->m10 + vy * bone->m11 + y;
        }
        return;
    }

    // Skip the vertices before start: their bone groups and their pairs.
    int v = 0;
    // Groups vary in length, so the start can't be computed directly. With bones {1, 4, 2, 4, 5,
    // ...} and start 4, two groups are passed: v becomes 5 and skip 3, so b starts at 9 and f at
    // 6.
    int skip = 0;
    for (int i = 0; i < start; i += 2) {
        const int n = self->bones[v];
        v += n + 1;
        skip += n;
    }
    skBone* const* skeletonBones = skeleton->bones;
    const float* vertices = self->vertices;
    for (int w = offset, b = skip * 3, f = skip * 2; w < end; w += 2) {
        float wx = skeletonX;
        float wy = skeletonY;
        const int n = self->bones[v++];
        for (const int last = v + n; v < last; ++v, b += 3) {
            const skBone* bone = skeletonBones[self->bones[v]];
            float vx = vertices[b];
            float vy = vertices[b + 1];
            // Deform holds x, y per pair and no weight, so f steps by 2 while b steps by 3.
            if (deformLength != 0) {
                vx += deform[f];
                vy += deform[f + 1];
                f += 2;
            }
            // Weights are used as stored, without normalizing. A vertex with n = 0 lands on the
            // skeleton's position.
            const float weight = vertices[b + 2];
            wx += (vx * bone->m00 + vy * bone->m01 + bone->worldX) * weight;
            wy += (vx * bone->m10 + vy * bone->m11 + bone->worldY) * weight;
        }
        worldVertices[w] = wx;
        worldVertices[w + 1] = wy;
    }
}

void skVertexAttachment_computeWorldVertices(const skVertexAttachment* self, const skSlot* slot,
                                             float* worldVertices) {
    skVertexAttachment_computeWorldVerticesRange(self, 0, self->worldVerticesLength, slot, worldVertices, 0);
}

}  // namespace skel
