/*
 * Maps bone definitions to the bones of one skeleton instance through each definition's index,
 * which must be a valid position in that skeleton's bones; a null definition gives null, and a
 * count of zero or less gives an empty array.
 */
#include "lark/skeleton/SkeletonBones.h"

#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/Skeleton.h"

namespace skel {

skBone* skSkeleton_boneInstance(const skSkeleton* skeleton, const skBoneData* data) {
    return data != nullptr ? skeleton->bones[data->index] : nullptr;
}

skBone** skSkeleton_boneInstances(const skSkeleton* skeleton, skBoneData* const* bones, int count) {
    auto** instances = skNewArray<skBone*>(size_t(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        instances[i] = skSkeleton_boneInstance(skeleton, bones[i]);
    }
    return instances;
}

}  // namespace skel
