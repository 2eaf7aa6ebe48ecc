// Binary skeleton files: skSkeletonBinary_readSkeletonData over an
// exact-size block, then every skin and animation posed
// (SkeletonExercise.h).
// Input: a byte choosing the scale (1, 2, 0.5, -1), then the file.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "fuzz/SkeletonExercise.h"
#include "lark/skeleton/SkeletonBinary.h"

namespace lark {
namespace fuzz {

void fuzzSkeletonBinary(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const float scale = skeletonScale(input.byte());
    const Bytes file = input.rest();
    exerciseSkeletonRead(
        "SkeletonBinary", scale,
        [&file](skel::skAttachmentLoader* loader, float s, std::optional<std::string>* error) {
            skel::skSkeletonBinary* reader = skel::skSkeletonBinary_create(loader);
            reader->scale = s;
            skel::skSkeletonData* read =
                skel::skSkeletonBinary_readSkeletonData(reader, file.data(), int(file.size()));
            if (reader->error != nullptr) *error = std::string(reader->error);
            skel::skSkeletonBinary_dispose(reader);
            return read;
        });
}

}  // namespace fuzz
}  // namespace lark
