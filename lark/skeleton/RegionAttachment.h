// A textured quad placed in its slot bone's space. Corners are numbered 1
// (bottom left), 2 (top left), 3 (top right), 4 (bottom right) of the
// unrotated image; arrays of 8 floats hold x1, y1 ... x4, y4.
#pragma once

#include "lark/skeleton/Attachment.h"

namespace skel {

struct skBone;

struct skRegionAttachment {
    skAttachment super;
    char* path;  // atlas region name
    float x, y;  // centre
    float scaleX, scaleY;
    float rotation;  // degrees
    float width, height;
    float r, g, b, a;
    void* rendererObject;              // managed by the loader
    int regionOffsetX, regionOffsetY;  // whitespace stripped at the bottom left, pixels
    int regionWidth, regionHeight;     // packed image size
    int regionOriginalWidth, regionOriginalHeight;
    float offset[8];  // corners in bone space (skRegionAttachment_updateOffset)
    float uvs[8];     // texture coordinates of the corners
};

// Scale 1, 1; white.
skRegionAttachment* skRegionAttachment_create(const char* name);
void skRegionAttachment_setUVs(skRegionAttachment* self, float u, float v, float u2, float v2, int rotate);
// Must run again after position, size, scale, rotation or region metrics
// change.
void skRegionAttachment_updateOffset(skRegionAttachment* self);
// The four corners in skeleton space (the skeleton's x, y included).
void skRegionAttachment_computeWorldVertices(const skRegionAttachment* self, const skBone* bone,
                                             float* vertices);

}  // namespace skel
