// The definition of a transform constraint: bones pulled towards a target
// bone's world rotation, position, scale and shear, with offsets.
#pragma once

namespace skel {

struct skBoneData;

struct skTransformConstraintData {
    char* name;
    int bonesCount;
    skBoneData** bones;  // owned array of borrowed bone data
    skBoneData* target;  // borrowed
    float rotateMix, translateMix, scaleMix, shearMix;
    float offsetRotation;  // degrees
    float offsetX, offsetY;
    float offsetScaleX, offsetScaleY;
    float offsetShearY;
};

// Everything 0 (the readers supply the mixes' default of 1), no bones.
skTransformConstraintData* skTransformConstraintData_create(const char* name);
void skTransformConstraintData_dispose(skTransformConstraintData* self);

}  // namespace skel
