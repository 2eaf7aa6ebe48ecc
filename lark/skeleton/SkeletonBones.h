// The bone instances of a skeleton that bone definitions stand for, as the
// constraints of the skeleton take them: by the definitions' positions,
// since names may repeat in a file and positions cannot.
#pragma once

namespace skel {

struct skBone;
struct skBoneData;
struct skSkeleton;

// Null for null.
skBone* skSkeleton_boneInstance(const skSkeleton* skeleton, const skBoneData* data);
// A new array of count instances (the caller releases it).
skBone** skSkeleton_boneInstances(const skSkeleton* skeleton, skBoneData* const* bones, int count);

}  // namespace skel
