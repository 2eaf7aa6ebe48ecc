// Skeleton JSON documents: skSkeletonJson_readSkeletonDataWithLength over
// an exact-size block (no terminator), then every skin and animation posed
// (SkeletonExercise.h).
// Input: a byte choosing the scale (1, 2, 0.5, -1), then the document.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "fuzz/SkeletonExercise.h"
#include "lark/skeleton/SkeletonJson.h"

namespace lark {
namespace fuzz {

void fuzzSkeletonJson(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const float scale = skeletonScale(input.byte());
    const Bytes document = input.rest();
    exerciseSkeletonRead(
        "SkeletonJson", scale,
        [&document](skel::skAttachmentLoader* loader, float s, std::optional<std::string>* error) {
            skel::skSkeletonJson* reader = skel::skSkeletonJson_create(loader);
            reader->scale = s;
            skel::skSkeletonData* read = skel::skSkeletonJson_readSkeletonDataWithLength(
                reader, reinterpret_cast<const char*>(document.data()), document.size());
            if (reader->error != nullptr) *error = std::string(reader->error);
            skel::skSkeletonJson_dispose(reader);
            return read;
        });
}

}  // namespace fuzz
}  // namespace lark
