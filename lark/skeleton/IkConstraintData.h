// The definition of an IK constraint: one bone, or a parent and its child,
// rotated so that the chain reaches for a target bone.
#pragma once

namespace skel {

struct skBoneData;

struct skIkConstraintData {
    char* name;
    int bonesCount;
    skBoneData** bones;  // owned array of borrowed bone data
    skBoneData* target;  // borrowed
    int bendDirection;   // +1 or -1
    float mix;
};

// Bend direction +1, mix 1, no bones.
skIkConstraintData* skIkConstraintData_create(const char* name);
// Releases the name and the bone array, not the bones.
void skIkConstraintData_dispose(skIkConstraintData* self);

}  // namespace skel
