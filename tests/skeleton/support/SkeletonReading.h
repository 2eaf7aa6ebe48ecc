// Reading skeletons in tests: the readers' results held by smart pointers,
// and the last error of a failed read. Declare the loader before the data:
// attachments report their disposal to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SkeletonData.h"

namespace skel {
struct skAttachmentLoader;
}

namespace lark {
namespace test {

struct SkeletonDataDeleter {
    void operator()(skel::skSkeletonData* data) const { skel::skSkeletonData_dispose(data); }
};
struct SkeletonDeleter {
    void operator()(skel::skSkeleton* skeleton) const { skel::skSkeleton_dispose(skeleton); }
};
using SkeletonDataPtr = std::unique_ptr<skel::skSkeletonData, SkeletonDataDeleter>;
using SkeletonPtr = std::unique_ptr<skel::skSkeleton, SkeletonDeleter>;

struct ReadResult {
    SkeletonDataPtr data;
    std::string error;  // empty after a successful read
};

// The document as given (no terminator is passed to the reader).
ReadResult readJsonSkeleton(skel::skAttachmentLoader* loader, const std::string& json, float scale = 1);
ReadResult readBinarySkeleton(skel::skAttachmentLoader* loader, const std::vector<unsigned char>& bytes,
                              float scale = 1);

}  // namespace test
}  // namespace lark
