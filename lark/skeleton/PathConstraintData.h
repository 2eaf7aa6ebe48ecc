// The definition of a path constraint: bones placed and turned along the
// path attachment a target slot shows.
#pragma once

namespace skel {

struct skBoneData;
struct skSlotData;

enum skPositionMode : int {
    SK_POSITION_MODE_FIXED = 0,
    SK_POSITION_MODE_PERCENT = 1,
};

enum skSpacingMode : int {
    SK_SPACING_MODE_LENGTH = 0,
    SK_SPACING_MODE_FIXED = 1,
    SK_SPACING_MODE_PERCENT = 2,
};

enum skRotateMode : int {
    SK_ROTATE_MODE_TANGENT = 0,
    SK_ROTATE_MODE_CHAIN = 1,
    SK_ROTATE_MODE_CHAIN_SCALE = 2,
};

struct skPathConstraintData {
    char* name;
    int bonesCount;
    skBoneData** bones;  // owned array of borrowed bone data
    skSlotData* target;  // borrowed
    skPositionMode positionMode;
    skSpacingMode spacingMode;
    skRotateMode rotateMode;
    float offsetRotation;  // degrees
    float position;        // skeleton units when fixed, a fraction when percent
    float spacing;
    float rotateMix, translateMix;
};

// Everything 0, no bones.
skPathConstraintData* skPathConstraintData_create(const char* name);
void skPathConstraintData_dispose(skPathConstraintData* self);

}  // namespace skel
