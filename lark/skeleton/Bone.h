// One bone of a skeleton instance: its local transform (the setup values,
// then what animations write) and the world transform computed from it.
// The world transform is in skeleton space (the skeleton's x, y are not in
// it): a bone-local point (lx, ly) maps to
// (m00 lx + m01 ly + worldX, m10 lx + m11 ly + worldY).
#pragma once

namespace skel {

struct skBoneData;
struct skSkeleton;

struct skBone {
    skBoneData* data;      // borrowed
    skSkeleton* skeleton;  // borrowed
    skBone* parent;        // borrowed; null for the root
    int childrenCount;
    skBone** children;  // owned array of borrowed bones, in bone order
    float x, y;
    float rotation;  // degrees
    float scaleX, scaleY;
    float shearX, shearY;
    // The rotation the last world update used; read by descendants that
    // inherit only rotation or only scale.
    float appliedRotation;
    float m00, m01, worldX;
    float m10, m11, worldY;
    float worldSignX, worldSignY;  // sign of the accumulated scale, +1 or -1
    int sorted;                    // working flag of the update-cache build
};

// At the setup local transform; world fields 0.
skBone* skBone_create(skBoneData* data, skSkeleton* skeleton, skBone* parent);
void skBone_dispose(skBone* self);
// The local transform back to the definition's.
void skBone_setToSetupPose(skBone* self);
void skBone_updateWorldTransform(skBone* self);
// The world transform from these local values; the bone's own local
// fields are left as they are.
void skBone_updateWorldTransformWith(skBone* self, float x, float y, float rotation, float scaleX,
                                     float scaleY, float shearX, float shearY);
void skBone_localToWorld(const skBone* self, float localX, float localY, float* worldX, float* worldY);
// Turns the world matrix by the angle: how constraints rotate bones.
void skBone_rotateWorld(skBone* self, float radians);

}  // namespace skel
