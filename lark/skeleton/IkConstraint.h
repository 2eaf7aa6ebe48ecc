// An IK constraint of a skeleton instance: rotates one bone, or a parent
// and its child, so that the chain reaches for the target bone's world
// position. Applying writes world transforms only, never local values.
#pragma once

namespace skel {

struct skBone;
struct skIkConstraintData;
struct skSkeleton;

struct skIkConstraint {
    skIkConstraintData* data;  // borrowed
    int bonesCount;
    skBone** bones;  // owned array of borrowed bones
    skBone* target;  // borrowed
    int bendDirection;
    float mix;
    int level;  // ancestors of the first bone; set by the update-cache build
};

// Bones and target are the skeleton's instances of the definition's bones.
skIkConstraint* skIkConstraint_create(skIkConstraintData* data, const skSkeleton* skeleton);
void skIkConstraint_dispose(skIkConstraint* self);
// One bone or two; any other count does nothing, and so does a chain whose
// first bone is the root (it has no parent space to measure the target in).
void skIkConstraint_apply(skIkConstraint* self);
void skIkConstraint_apply1(skBone* bone, float targetX, float targetY, float alpha);
void skIkConstraint_apply2(skBone* parent, skBone* child, float targetX, float targetY, int bendDirection,
                           float alpha);

}  // namespace skel
