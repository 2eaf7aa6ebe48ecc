/*
 * Solves one-bone and two-bone chains in closed form. Applying takes the target's world position
 * into the space of the first bone's parent, finds the rotations there and passes them, scaled by
 * the mix, to skBone_updateWorldTransformWith. The world transforms of the target and of that
 * parent must therefore be current beforehand. Two bones use the law of cosines when the parent
 * scales evenly, solveEllipse otherwise.
 */
#include "lark/skeleton/IkConstraint.h"

#include <cfloat>
#include <cmath>

#include "lark/skeleton/Bone.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/IkConstraintData.h"
#include "lark/skeleton/MathUtil.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SkeletonBones.h"

namespace skel {
namespace {

// A skeleton-space point in the local space of a bone whose world
// transform is known.
void worldToParentLocal(const skBone* pp, float worldX, float worldY, float* localX, float* localY) {
    const float id = 1 / (pp->m00 * pp->m11 - pp->m01 * pp->m10);
    const float x = worldX - pp->worldX;
    const float y = worldY - pp->worldY;
    *localX = (pp->m11 * x - pp->m01 * y) * id;
    *localY = (pp->m00 * y - pp->m10 * x) * id;
}

// Radians, before skIkConstraint_apply2 adds its offsets and half turns: a1 turns the parent, a2
// bends the child relative to it.
struct TwoBoneAngles {
    float a1;
    float a2;
};

// Non-uniform parent scale: the child's reach is an ellipse. Solves for
// the point of the ellipse at the target's distance when there is one,
// else takes the nearest or farthest point of the ellipse.
TwoBoneAngles solveEllipse(float psx, float psy, float l1, float l2, float tx, float ty, int bendDirection) {
    // The child's tip runs on an ellipse centred at (l1, 0) with half axes a and bq. Putting y * y
    // = dd - x * x into its equation leaves a quadratic in x with the coefficients c2, c1 and c0.
    const float a = psx * l2;
    const float bq = psy * l2;
    const float aa = a * a;
    const float bb = bq * bq;
    const float ll = l1 * l1;
    const float dd = tx * tx + ty * ty;
    const float ta = std::atan2(ty, tx);
    const float c0 = bb * ll + aa * dd - aa * bb;
    const float c1 = -2 * bb * l1;
    const float c2 = bb - aa;
    const float d = c1 * c1 - 4 * c2 * c0;
    if (d >= 0) {
        float q = std::sqrt(d);
        if (c1 < 0) {
            q = -q;
        }
        // Giving the square root the sign of c1 keeps this sum from cancelling; the second root
        // follows as c0 / q. With psx 1, psy 2, l1 2, l2 1, dd 8 and bend +1, q is 10, the roots
        // are 3.33 and 2, and r = 2 gives y = 2 and a child angle of 90 degrees.
        q = -(c1 + q) / 2;
        const float r0 = q / c2;
        const float r1 = c0 / q;
        const float r = std::fabs(r0) < std::fabs(r1) ? r0 : r1;
        if (r * r <= dd) {
            const float y = std::sqrt(dd - r * r) * float(bendDirection);
            return {ta - std::atan2(y, r), std::atan2(y / psy, (r - l1) / psx)};
        }
    }
    float minAngle = 0, minDist = FLT_MAX, minX = 0, minY = 0;
    float maxAngle = 0, maxDist = 0, maxX = 0, maxY = 0;
    float x = l1 + a;
    float dist = x * x;
    if (dist > maxDist) {
        maxAngle = 0;
        maxDist = dist;
        maxX = x;
    }
    x = l1 - a;
    dist = x * x;
    if (dist < minDist) {
        minAngle = kPi;
        minDist = dist;
        minX = x;
    }
    // The distance can also peak or dip off the axis, where its derivative is zero. If the cosine
    // falls outside -1 to 1, acos gives NaN, both comparisons below fail and the points on the
    // axis stand.
    const float angle = std::acos(-a * l1 / (aa - bb));
    x = a * std::cos(angle) + l1;
    const float y = bq * std::sin(angle);
    dist = x * x + y * y;
    if (dist < minDist) {
        minAngle = angle;
        minDist = dist;
        minX = x;
        minY = y;
    }
    if (dist > maxDist) {
        maxAngle = angle;
        maxDist = dist;
        maxX = x;
        maxY = y;
    }
    if (dd <= (minDist + maxDist) / 2) {
        return {ta - std::atan2(minY * float(bendDirection), minX), minAngle * float(bendDirection)};
    }
    return {ta - std::atan2(maxY * float(bendDirection), maxX), maxAngle * float(bendDirection)};
}

}  // namespace

skIkConstraint* skIkConstraint_create(skIkConstraintData* data, const skSkeleton* skeleton) {
    auto* self = skNew<skIkConstraint>();
    self->data = data;
    self->bendDirection = data->bendDirection;
    self->mix = data->mix;
    self->bonesCount = data->bonesCount;
    self->bones = skSkeleton_boneInstances(skeleton, data->bones, data->bonesCount);
    self->target = skSkeleton_boneInstance(skeleton, data->target);
    return self;
}

void skIkConstraint_dispose(skIkConstraint* self) {
    skMemory_free(self->bones);
    skMemory_free(self);
}

void skIkConstraint_apply(skIkConstraint* self) {
    if (self->target == nullptr) {
        return;
    }
    if (self->bonesCount == 1) {
        skIkConstraint_apply1(self->bones[0], self->target->worldX, self->target->worldY, self->mix);
    } else if (self->bonesCount == 2) {
        skIkConstraint_apply2(self->bones[0], self->bones[1], self->target->worldX, self->target->worldY,
                              self->bendDirection, self->mix);
    }
}

void skIkConstraint_apply1(skBone* bone, float targetX, float targetY, float alpha) {
    // The target is measured in the parent's space; the root has none (the
    // readers refuse such chains, data built by hand may not).
    if (bone->parent == nullptr) {
        return;
    }
    float tx = 0;
    float ty = 0;
    worldToParentLocal(bone->parent, targetX, targetY, &tx, &ty);
    tx -= bone->x;
    ty -= bone->y;
    // Only the difference from the current rotation is mixed: without shear, a target at 90
    // degrees, a rotation of 30 and mix 0.5 end at 60.
    float rotationIK = std::atan2(ty, tx) * kRadiansToDegrees - bone->shearX - bone->rotation;
    if (bone->scaleX < 0) {
        rotationIK += 180;
    }
    rotationIK = skWrapDegreesOnce(rotationIK);
    skBone_updateWorldTransformWith(bone, bone->x, bone->y, bone->rotation + rotationIK * alpha, bone->scaleX,
                                    bone->scaleY, bone->shearX, bone->shearY);
}

void skIkConstraint_apply2(skBone* parent, skBone* child, float targetX, float targetY, int bendDirection,
                           float alpha) {
    if (alpha == 0) {
        skBone_updateWorldTransform(child);
        return;
    }
    if (parent->parent == nullptr) {
        return;
    }
    const float px = parent->x;
    const float py = parent->y;
    float psx = parent->scaleX;
    float psy = parent->scaleY;
    float csx = child->scaleX;
    float os1 = 0;
    float os2 = 0;
    float s2 = 1;
    // The solver works on positive scales. os1 and os2 give back the half turn of a mirrored x
    // axis, and s2 is -1 when exactly one parent axis is mirrored, which reverses the child's
    // sense of rotation.
    if (psx < 0) {
        psx = -psx;
        os1 = 180;
        s2 = -1;
    }
    if (psy < 0) {
        psy = -psy;
        s2 = -s2;
    }
    if (csx < 0) {
        csx = -csx;
        os2 = 180;
    }
    const float cx = child->x;
    float cy = 0;
    float cwx = 0;
    float cwy = 0;
    const bool uniform = std::fabs(psx - psy) <= 0.0001f;
    if (uniform) {
        cy = child->y;
        cwx = parent->m00 * cx + parent->m01 * cy + parent->worldX;
        cwy = parent->m10 * cx + parent->m11 * cy + parent->worldY;
    } else {
        // The ellipse is solved for a child on the parent's x axis, so child->y is left out and cy
        // stays 0 down to the final update.
        cwx = parent->m00 * cx + parent->worldX;
        cwy = parent->m10 * cx + parent->worldY;
    }
    const skBone* pp = parent->parent;
    float tx = 0;
    float ty = 0;
    worldToParentLocal(pp, targetX, targetY, &tx, &ty);
    tx -= px;
    ty -= py;
    float dx = 0;
    float dy = 0;
    worldToParentLocal(pp, cwx, cwy, &dx, &dy);
    dx -= px;
    dy -= py;
    const float l1 = std::sqrt(dx * dx + dy * dy);
    float l2 = child->data->length * csx;

    TwoBoneAngles angles{};
    if (uniform) {
        l2 *= psx;
        // With l1 3, l2 4 and a target 5 away this is 0, a right angle. At distance 10 it is
        // 3.125, clamped to 1, and the chain stretches straight towards the target.
        float cosine = (tx * tx + ty * ty - l1 * l1 - l2 * l2) / (2 * l1 * l2);
        if (cosine < -1) {
            cosine = -1;
        } else if (cosine > 1) {
            cosine = 1;
        }
        angles.a2 = std::acos(cosine) * float(bendDirection);
        const float a = l1 + l2 * cosine;
        const float b = l2 * std::sin(angles.a2);
        // (a, b) is the tip with the parent unturned, and a1 the angle from it to the target: tip
        // (3, 4) and target (5, 0) give about -53 degrees.
        angles.a1 = std::atan2(ty * a - tx * b, tx * a + ty * b);
    } else {
        angles = solveEllipse(psx, psy, l1, l2, tx, ty, bendDirection);
    }

    // The angle of the child's origin off the parent's x axis. The solve measured from the line to
    // that origin, so the angle comes off the parent and goes back onto the child.
    const float os = std::atan2(cy, cx) * s2;
    float a1 = (angles.a1 - os) * kRadiansToDegrees + os1 - parent->rotation;
    a1 = skWrapDegreesOnce(a1);
    skBone_updateWorldTransformWith(parent, px, py, parent->rotation + a1 * alpha, parent->scaleX,
                                    parent->scaleY, 0, 0);
    float a2 = ((angles.a2 + os) * kRadiansToDegrees - child->shearX) * s2 + os2 - child->rotation;
    a2 = skWrapDegreesOnce(a2);
    skBone_updateWorldTransformWith(child, cx, cy, child->rotation + a2 * alpha, child->scaleX, child->scaleY,
                                    child->shearX, child->shearY);
}

}  // namespace skel
