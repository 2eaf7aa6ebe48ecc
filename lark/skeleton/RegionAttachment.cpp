/*
 * Builds a quad in two stages, so that the trigonometry runs only when the attachment changes. The
 * first stage turns size, scale, rotation and the packed image's metrics into four corner offsets
 * in bone space; the second applies a bone's world matrix to those cached offsets. Offsets must
 * therefore be computed before world vertices are asked for.
 */
#include "lark/skeleton/RegionAttachment.h"

#include <cmath>

#include "lark/skeleton/Bone.h"
#include "lark/skeleton/MathUtil.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/Skeleton.h"

namespace skel {
namespace {

void disposeRegionAttachment(skAttachment* attachment) {
    auto* self = reinterpret_cast<skRegionAttachment*>(attachment);
    skAttachment_deinit(attachment);
    // The path is read through self, so the struct itself goes last.
    skMemory_free(self->path);
    skMemory_free(self);
}

}  // namespace

skRegionAttachment* skRegionAttachment_create(const char* name) {
    auto* self = skNew<skRegionAttachment>();
    // A scale of 0 would collapse all four corners onto x, y.
    self->scaleX = 1;
    self->scaleY = 1;
    self->r = 1;
    self->g = 1;
    self->b = 1;
    self->a = 1;
    skAttachment_init(&self->super, name, SK_ATTACHMENT_REGION, disposeRegionAttachment);
    return self;
}

void skRegionAttachment_setUVs(skRegionAttachment* self, float u, float v, float u2, float v2, int rotate) {
    float* uvs = self->uvs;
    // A rotated region gives each corner the coordinates that the upright order gives the corner
    // before it, so corner 1 gets those of corner 4.
    if (rotate) {
        const float rotated[8] = {u2, v2, u, v2, u, v, u2, v};
        for (int i = 0; i < 8; ++i) uvs[i] = rotated[i];
    } else {
        const float upright[8] = {u, v2, u, v, u2, v, u2, v2};
        for (int i = 0; i < 8; ++i) uvs[i] = upright[i];
    }
}

void skRegionAttachment_updateOffset(skRegionAttachment* self) {
    // Units per original pixel; the original sizes must not be 0. With width 100, original width
    // 50 and scale 1 this is 2, so a strip of 5 and a packed width of 40 span -40 to 40.
    const float regionScaleX = self->scaleX * (self->width / float(self->regionOriginalWidth));
    const float regionScaleY = self->scaleY * (self->height / float(self->regionOriginalHeight));
    const float localX = -0.5f * self->width * self->scaleX + float(self->regionOffsetX) * regionScaleX;
    const float localY = -0.5f * self->height * self->scaleY + float(self->regionOffsetY) * regionScaleY;
    const float localX2 = localX + float(self->regionWidth) * regionScaleX;
    const float localY2 = localY + float(self->regionHeight) * regionScaleY;
    const float radians = self->rotation * kDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float corners[8] = {localX, localY, localX, localY2, localX2, localY2, localX2, localY};
    for (int i = 0; i < 8; i += 2) {
        const float px = corners[i];
        const float py = corners[i + 1];
        // The position is added after rotating, so the quad turns about its own centre.
        self->offset[i] = px * c - py * s + self->x;
        self->offset[i + 1] = py * c + px * s + self->y;
    }
}

void skRegionAttachment_computeWorldVertices(const skRegionAttachment* self, const skBone* bone,
                                             float* vertices) {
    const float x = bone->skeleton->x + bone->worldX;
    const float y = bone->skeleton->y + bone->worldY;
    for (int i = 0; i < 8; i += 2) {
        const float ox = self->offset[i];
        const float oy = self->offset[i + 1];
        vertices[i] = ox * bone->m00 + oy * bone->m01 + x;
        vertices[i + 1] = ox * bone->m10 + oy * bone->m11 + y;
    }
}

}  // namespace skel
