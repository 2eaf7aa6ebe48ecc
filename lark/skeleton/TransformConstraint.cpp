/*
 * Pulls each constrained bone's world matrix towards the target's in four steps: rotation,
 * position, scale, then shear. Each step works on what the previous ones left in the matrix, so
 * their order affects the result, and a mix of 0 or less skips its step. The columns (m00, m10)
 * and (m01, m11) are treated as the bone's x and y axes, whose angles and lengths are compared
 * with the target's.
 */
#include "lark/skeleton/TransformConstraint.h"

#include <cmath>

#include "lark/skeleton/Bone.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/MathUtil.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SkeletonBones.h"
#include "lark/skeleton/TransformConstraintData.h"

namespace skel {

skTransformConstraint* skTransformConstraint_create(skTransformConstraintData* data,
                                                    const skSkeleton* skeleton) {
    auto* self = skNew<skTransformConstraint>();
    self->data = data;
    // Applying reads these copies, so an instance's mixes can change without touching the shared
    // definition; the offsets are still read from data.
    self->rotateMix = data->rotateMix;
    self->translateMix = data->translateMix;
    self->scaleMix = data->scaleMix;
    self->shearMix = data->shearMix;
    self->bonesCount = data->bonesCount;
    self->bones = skSkeleton_boneInstances(skeleton, data->bones, data->bonesCount);
    self->target = skSkeleton_boneInstance(skeleton, data->target);
    return self;
}

void skTransformConstraint_dispose(skTransformConstraint* self) {
    skMemory_free(self->bones);
    skMemory_free(self);
}

void skTransformConstraint_apply(skTransformConstraint* self) {
    const skBone* target = self->target;
    if (target == nullptr) {
        return;
    }
    const skTransformConstraintData* data = self->data;
    const float ta = target->m00;
    const float tb = target->m01;
    const float tc = target->m10;
    const float td = target->m11;
    for (int i = 0; i < self->bonesCount; ++i) {
        skBone* bone = self->bones[i];
        if (self->rotateMix > 0) {
            // Two atan2 results can differ by nearly a full turn: 170 minus -170 degrees is 340.
            // The angle is therefore wrapped before the mix scales it, or a mix of 0.5 would turn
            // the bone by 170 degrees.
            float r = std::atan2(tc, ta) - std::atan2(bone->m10, bone->m00) +
                      data->offsetRotation * kDegreesToRadians;
            skBone_rotateWorld(bone, skWrapRadiansOnce(r) * self->rotateMix);
        }
        if (self->translateMix > 0) {
            float x = 0;
            float y = 0;
            // The offset is given in the target's local space, so it follows the target's own
            // transform.
            skBone_localToWorld(target, data->offsetX, data->offsetY, &x, &y);
            bone->worldX += (x - bone->worldX) * self->translateMix;
            bone->worldY += (y - bone->worldY) * self->translateMix;
        }
        if (self->scaleMix > 0) {
            // The axis is multiplied by the ratio of wanted to present length. For lengths 2 and
            // 3, no offset and a mix of 0.5, s is 2.5 / 2 = 1.25.
            float bs = std::sqrt(bone->m00 * bone->m00 + bone->m10 * bone->m10);
            float ts = std::sqrt(ta * ta + tc * tc);
            // A collapsed axis stays collapsed: there is no direction to scale along.
            float s = bs > 0.00001f ? (bs + (ts - bs + data->offsetScaleX) * self->scaleMix) / bs : 0;
            bone->m00 *= s;
            bone->m10 *= s;
            bs = std::sqrt(bone->m01 * bone->m01 + bone->m11 * bone->m11);
            ts = std::sqrt(tb * tb + td * td);
            s = bs > 0.00001f ? (bs + (ts - bs + data->offsetScaleY) * self->scaleMix) / bs : 0;
            bone->m01 *= s;
            bone->m11 *= s;
        }
        if (self->shearMix > 0) {
            const float b = bone->m01;
            const float d = bone->m11;
            const float by = std::atan2(d, b);
            // The angle between the target's axes minus that between the bone's. With 90 and 60
            // degrees, no offset and a mix of 0.5, the y axis turns by 15.
            float r = std::atan2(td, tb) - std::atan2(tc, ta) - (by - std::atan2(bone->m10, bone->m00));
            r = skWrapRadiansOnce(r);
            r = by + (r + data->offsetShearY * kDegreesToRadians) * self->shearMix;
            // The y axis is rebuilt at its present length, so shear changes its direction but not
            // the scale set above.
            const float s = std::sqrt(b * b + d * d);
            bone->m01 = std::cos(r) * s;
            bone->m11 = std::sin(r) * s;
        }
    }
}

}  // namespace skel
