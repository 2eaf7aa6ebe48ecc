// A skeleton instance made from a small JSON document, for tests of poses,
// constraints and timelines: the loader, the data and the skeleton, torn
// down in the right order. The document must read.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lark/skeleton/Bone.h"
#include "lark/skeleton/Skeleton.h"
#include "tests/skeleton/support/RecordingAttachmentLoader.h"
#include "tests/skeleton/support/SkeletonReading.h"

namespace lark {
namespace test {

class SkeletonFromJson {
public:
    explicit SkeletonFromJson(const std::string& json, float scale = 1) {
        ReadResult read = readJsonSkeleton(loader.get(), json, scale);
        EXPECT_TRUE(read.data) << read.error;
        data = std::move(read.data);
        if (data) {
            skeleton.reset(skel::skSkeleton_create(data.get()));
        }
    }

    bool ok() const { return skeleton != nullptr; }
    skel::skBone* bone(const char* name) const { return skel::skSkeleton_findBone(skeleton.get(), name); }
    void pose() { skel::skSkeleton_updateWorldTransform(skeleton.get()); }

    RecordingAttachmentLoader loader;
    SkeletonDataPtr data;
    SkeletonPtr skeleton;
};

}  // namespace test
}  // namespace lark
