// A transform constraint of a skeleton instance: pulls its bones' world
// rotation, position, scale and shear towards the target bone's, by the
// four mixes. Writes world transforms only.
#pragma once

namespace skel {

struct skBone;
struct skSkeleton;
struct skTransformConstraintData;

struct skTransformConstraint {
    skTransformConstraintData* data;  // borrowed
    int bonesCount;
    skBone** bones;
    skBone* target;
    float rotateMix, translateMix, scaleMix, shearMix;
};

skTransformConstraint* skTransformConstraint_create(skTransformConstraintData* data,
                                                    const skSkeleton* skeleton);
void skTransformConstraint_dispose(skTransformConstraint* self);
void skTransformConstraint_apply(skTransformConstraint* self);

}  // namespace skel
