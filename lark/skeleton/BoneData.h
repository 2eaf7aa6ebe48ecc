// The setup pose of one bone, shared by every skeleton made from its data.
#pragma once

namespace skel {

struct skBoneData {
    int index;  // position in the skeleton data's bone array
    char* name;
    skBoneData* parent;  // borrowed; null only for the root
    float length;
    float x, y;
    float rotation;  // degrees
    float scaleX, scaleY;
    float shearX, shearY;  // degrees
    int inheritRotation;
    int inheritScale;
};

// Scale 1 on both axes, both inherit flags set, everything else 0.
skBoneData* skBoneData_create(int index, const char* name, skBoneData* parent);
void skBoneData_dispose(skBoneData* self);

}  // namespace skel
