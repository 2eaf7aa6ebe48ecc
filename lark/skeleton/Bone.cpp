/*
 * Computes a bone's world matrix and position from its local values, its parent's finished world
 * transform and the skeleton's flips. A parent has to be updated before its children, since its
 * matrix and position are read as they stand. Bones that inherit both rotation and scale multiply
 * by the parent's matrix; the rest use a partial matrix rebuilt from the ancestors'
 * appliedRotation and scale, or the identity. skBone_rotateWorld edits the result in place, so a
 * later update from local values overwrites it.
 */
#include "lark/skeleton/Bone.h"

#include <cmath>

#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/MathUtil.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/Skeleton.h"

namespace skel {
namespace {

struct Matrix2 {
    float a, b, c, d;
};

// The accumulated rotation of the ancestors, up to and including the first
// one that does not inherit rotation (or the root).
Matrix2 inheritedRotation(const skBone* parent) {
    Matrix2 m{1, 0, 0, 1};
    for (; parent != nullptr; parent = parent->parent) {
        const float radians = parent->appliedRotation * kDegreesToRadians;
        const float c = std::cos(radians);
        const float s = std::sin(radians);
        // Multiplies by the ancestor's rotation on the right. The stop test comes after it, so the
        // ancestor that ends the walk still counts.
        m = {m.a * c + m.b * s, m.b * c - m.a * s, m.c * c + m.d * s, m.d * c - m.c * s};
        if (!parent->data->inheritRotation) {
            break;
        }
    }
    return m;
}

// The accumulated scale of the ancestors, up to and including the first
// one that does not inherit scale (or the root): each ancestor's scale is
// applied in its rotated frame, then that rotation is taken out again.
Matrix2 inheritedScale(const skBone* parent) {
    Matrix2 m{1, 0, 0, 1};
    for (; parent != nullptr; parent = parent->parent) {
        const float radians = parent->appliedRotation * kDegreesToRadians;
        const float c = std::cos(radians);
        float s = std::sin(radians);
        const float psx = parent->scaleX;
        const float psy = parent->scaleY;
        const float za = c * psx;
        const float zb = s * psy;
        const float zc = s * psx;
        const float zd = c * psy;
        // m times rotation times scale. For an ancestor at 90 degrees with scale 2, 1 this gives
        // {0, -1, 2, 0}; taking the rotation out below leaves {1, 0, 0, 2}, a stretch along y.
        m = {m.a * za + m.b * zc, m.b * zd - m.a * zb, m.c * za + m.d * zc, m.d * zd - m.c * zb};
        // Negating the sine makes the second turn undo the first. A mirrored x axis already
        // reverses the turn, so there the sine stays: scale -1, 1 ends as {-1, 0, 0, 1} whatever
        // the angle.
        if (psx >= 0) {
            s = -s;
        }
        m = {m.a * c + m.b * s, m.b * c - m.a * s, m.c * c + m.d * s, m.d * c - m.c * s};
        if (!parent->data->inheritScale) {
            break;
        }
    }
    return m;
}

}  // namespace

skBone* skBone_create(skBoneData* data, skSkeleton* skeleton, skBone* parent) {
    auto* self = skNew<skBone>();
    self->data = data;
    self->skeleton = skeleton;
    self->parent = parent;
    skBone_setToSetupPose(self);
    return self;
}

void skBone_dispose(skBone* self) {
    skMemory_free(self->children);
    skMemory_free(self);
}

// The world fields keep their old values until the next update.
void skBone_setToSetupPose(skBone* self) {
    const skBoneData* data = self->data;
    self->x = data->x;
    self->y = data->y;
    self->rotation = data->rotation;
    self->scaleX = data->scaleX;
    self->scaleY = data->scaleY;
    self->shearX = data->shearX;
    self->shearY = data->shearY;
}

void skBone_updateWorldTransform(skBone* self) {
    skBone_updateWorldTransformWith(self, self->x, self->y, self->rotation, self->scaleX, self->scaleY,
                                    self->shearX, self->shearY);
}

void skBone_updateWorldTransformWith(skBone* self, float x, float y, float rotation, float scaleX,
                                     float scaleY, float shearX, float shearY) {
    const float rotationX = (rotation + shearX) * kDegreesToRadians;
    // The two axes are turned separately: x by shearX, y by shearY from 90 degrees on. They form
    // the columns (la, lc) and (lb, ld).
    const float rotationY = (rotation + 90 + shearY) * kDegreesToRadians;
    float la = std::cos(rotationX) * scaleX;
    float lb = std::cos(rotationY) * scaleY;
    float lc = std::sin(rotationX) * scaleX;
    float ld = std::sin(rotationY) * scaleY;
    const skSkeleton* skeleton = self->skeleton;
    const skBone* parent = self->parent;
    self->appliedRotation = rotation;

    if (parent == nullptr) {
        if (skeleton->flipX) {
            x = -x;
            la = -la;
            lb = -lb;
        }
        if (skeleton->flipY) {
            y = -y;
            lc = -lc;
            ld = -ld;
        }
        self->m00 = la;
        self->m01 = lb;
        self->m10 = lc;
        self->m11 = ld;
        self->worldX = x;
        self->worldY = y;
        // A scale of 0 counts as -1, and the flips do not enter the signs.
        self->worldSignX = scaleX > 0 ? 1.0f : -1.0f;
        self->worldSignY = scaleY > 0 ? 1.0f : -1.0f;
        return;
    }

    Matrix2 p{parent->m00, parent->m01, parent->m10, parent->m11};
    // Position goes through the parent's full matrix even when rotation or scale is not inherited.
    self->worldX = p.a * x + p.b * y + parent->worldX;
    self->worldY = p.c * x + p.d * y + parent->worldY;
    self->worldSignX = parent->worldSignX * (scaleX > 0 ? 1.0f : -1.0f);
    self->worldSignY = parent->worldSignY * (scaleY > 0 ? 1.0f : -1.0f);

    const skBoneData* data = self->data;
    if (data->inheritRotation && data->inheritScale) {
        // The parent's matrix already carries any flip.
        self->m00 = p.a * la + p.b * lc;
        self->m01 = p.a * lb + p.b * ld;
        self->m10 = p.c * la + p.d * lc;
        self->m11 = p.c * lb + p.d * ld;
        return;
    }
    if (data->inheritRotation) {
        p = inheritedRotation(parent);
    } else if (data->inheritScale) {
        p = inheritedScale(parent);
    } else {
        p = {1, 0, 0, 1};
    }
    self->m00 = p.a * la + p.b * lc;
    self->m01 = p.a * lb + p.b * ld;
    self->m10 = p.c * la + p.d * lc;
    self->m11 = p.c * lb + p.d * ld;
    // The partial matrix is built from local values, or is the identity, so it holds no flip and
    // both are applied here.
    if (skeleton->flipX) {
        self->m00 = -self->m00;
        self->m01 = -self->m01;
    }
    if (skeleton->flipY) {
        self->m10 = -self->m10;
        self->m11 = -self->m11;
    }
}

void skBone_localToWorld(const skBone* self, float localX, float localY, float* worldX, float* worldY) {
    *worldX = localX * self->m00 + localY * self->m01 + self->worldX;
    *worldY = localX * self->m10 + localY * self->m11 + self->worldY;
}

// Turns about the bone's own origin: worldX, worldY, the local rotation and the children's
// matrices stay as they were.
void skBone_rotateWorld(skBone* self, float radians) {
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    // Copied first because each new entry mixes two old ones.
    const float a = self->m00, b = self->m01, c = self->m10, d = self->m11;
    self->m00 = cosine * a - sine * c;
    self->m01 = cosine * b - sine * d;
    self->m10 = sine * a + cosine * c;
    self->m11 = sine * b + cosine * d;
}

}  // namespace skel
